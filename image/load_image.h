#pragma once
#include <string>

#include "image/firmware_image.h"

namespace tarvel {

// What page 1 needs from one load of the chosen image file.
struct LoadOutcome {
    bool ok = false;
    std::string description;           // page 1's description text, on success
    bool hasSerialSuggestion = false;  // EDID kinds: page 1's SN box gets serialSuggestion
    std::string serialSuggestion;
    std::string
        error;  // precise reason on failure, e.g. "line 17: record checksum does not sum to 0"
};

// Reads imageFolder + imageFileName and identifies it. On success every field of image
// is replaced. On failure the texts keep the last successful load's values and kind is
// left unchanged when the file cannot be opened, else 0 unless a start segment record
// had already decided it.
LoadOutcome loadImage(const std::string& imageFolder, const std::string& imageFileName,
                      FirmwareImage& image);

// The description text for image.kind from its texts (the results page repeats it).
std::string describeImage(const FirmwareImage& image);

}  // namespace tarvel
