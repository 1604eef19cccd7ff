#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/byte_reader.h"
#include "image/image_kind.h"
#include "image/intel_hex.h"
#include "image/record_log.h"

namespace tarvel {

// What a load keeps of the file it checked: what an update of the image sends, and the
// file's own fingerprint. Bounded by the largest image an update can send, whatever the
// file's size.
struct CheckedContent {
    std::uint64_t fileSize = 0;                 // the bytes read
    std::array<std::uint8_t, 32> fileSha256{};  // of those bytes
    RecordLog records;                          // HEX images
    std::vector<std::uint8_t> edid;             // EDID dumps: the 256-byte block
};

// What a successful load leaves behind.
struct FirmwareImage {
    ImageKind kind = MainFirmwareA;
    std::string modelName;
    std::string version;
    std::string releaseDate;
    std::string fileName;
    // What the update sends, kept as the load read and identified the file. The update
    // builds its frames from this, never from the file as it may stand later, so a file
    // replaced or deleted after the load cannot reach the display unchecked. Shared, as
    // displays updated side by side each hold a copy of the image.
    std::shared_ptr<const CheckedContent> content;
};

// What one reading of an image file found, before its texts are made. Kept apart from
// FirmwareImage so that a failed load leaves the previous load's texts alone.
struct ImageFindings {
    ImageKind kind = Unidentified;
    std::string version;
    bool versionFromSignature = false;  // main firmware: else the file name gives it
    // EDID kinds: the 256-byte block; main firmware: the bytes captured from the first
    // embedded EDID header on (at most 136).
    std::vector<std::uint8_t> edid;
    // HEX images: the records an update sends, up to the first end-of-file record.
    RecordLog records;
};

// Why a reading failed. recordStart is where the search for the failing record began,
// so that the load can name its line.
struct ReadFailure {
    std::string reason;
    bool atRecord = false;
    std::uint64_t recordStart = 0;
};

// Result of one reading: ok, or the failure.
struct ReadingResult {
    bool ok = true;
    ReadFailure failure;

    static ReadingResult success() { return {}; }
    static ReadingResult fail(std::string reason) { return {false, {std::move(reason)}}; }
    static ReadingResult failAt(std::uint64_t recordStart, std::string reason) {
        return {false, {std::move(reason), true, recordStart}};
    }
};

enum class RecordStep { Record, EndOfFile, Failed };

// Reads the next valid record for a reading. The end of the file before a colon ends
// the reading; any invalid record fails it, with the reason and where it began.
// recordStart receives the position the search for the record began at. Each valid record
// is added to the kept records.
RecordStep readImageRecord(ByteReader& in, HexRecord& record, std::uint64_t& recordStart,
                           ReadingResult& failure, RecordLog& kept);

}  // namespace tarvel
