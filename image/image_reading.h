#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/byte_reader.h"
#include "image/image_kind.h"
#include "image/intel_hex.h"

namespace tarvel {

// What a successful load leaves behind.
struct FirmwareImage {
    std::uint8_t kind = MainFirmwareA;
    std::string modelName;
    std::string version;
    std::string releaseDate;
    std::string fileName;
    // The file's bytes exactly as they were read and identified. The update builds what it
    // sends from these, never from the file as it may stand later, so a file replaced or
    // deleted after the load cannot reach the display unchecked. Shared, as displays
    // updated side by side each hold a copy of the image.
    std::shared_ptr<const std::vector<std::uint8_t>> content;
};

// What one reading of an image file found, before its texts are made. Kept apart from
// FirmwareImage so that a failed load leaves the previous load's texts alone.
struct ImageFindings {
    std::uint8_t kind = Unidentified;
    std::string version;
    bool versionFromSignature = false;  // main firmware: else the file name gives it
    // EDID kinds: the 256-byte block; main firmware: the bytes captured from the first
    // embedded EDID header on (at most 136).
    std::vector<std::uint8_t> edid;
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
// recordStart receives the position the search for the record began at.
RecordStep readImageRecord(ByteReader& in, HexRecord& record, std::uint64_t& recordStart,
                           ReadingResult& failure);

}  // namespace tarvel
