#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/byte_reader.h"
#include "image/record_log.h"
#include "image/record_source.h"

namespace tarvel::test {

// Builds Intel HEX text for fixtures.
struct HexRecordSpec {
    std::uint8_t type = 0;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
    bool breakChecksum = false;  // write a checksum off by one
    bool lowerCase = false;      // write the digits in lower case
};
// One record line, ":CCAAAATT...SS\r\n".
std::string hexRecord(const HexRecordSpec& spec);
std::string hexData(std::uint16_t address, std::span<const std::uint8_t> data);
std::string hexExtendedLinear(std::uint16_t upper);
std::string hexStartSegment(std::uint8_t first);  // type 3: first, 00, 00, 00
std::string hexEnd();
// A binary image as 16-byte data records from the given address (type 4 records
// inserted where the upper address changes), without an end record.
std::string hexImage(std::uint32_t baseAddress, std::span<const std::uint8_t> bytes,
                     std::size_t recordSize = 16);

// An EDID text dump: two-digit upper-case tokens separated by spaces, 16 a line.
std::string edidText(std::span<const std::uint8_t> bytes);
// A plausible 256-byte EDID: header, digital input bit as asked, model name in the
// fourth descriptor, serial in the second, both block sums correct.
std::vector<std::uint8_t> makeEdid(bool digital, const std::string& modelName,
                                   const std::string& serial, bool withExtension = true);

// The records of a HEX text as the update reads them from a file.
struct TextRecords {
    explicit TextRecords(const std::string& text);
    std::unique_ptr<ByteReader> reader;
    FileRecords records{*reader};
};

// What a load keeps of a HEX text: its valid records up to the first end-of-file record,
// each with the position it ended at.
RecordLog keptRecordsOf(const std::string& text);

// A temporary folder removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Writes the file and returns its full path.
    std::filesystem::path write(const std::string& name, const std::string& content) const;
    // The folder as the settings keep it: ending with the separator.
    std::string folder() const { return path_.string() + "/"; }

  private:
    std::filesystem::path path_;
};

}  // namespace tarvel::test
