#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/image_kind.h"

namespace tarvel {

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
// so that the loader can name its line.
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

}  // namespace tarvel
