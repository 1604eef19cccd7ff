#pragma once
#include <chrono>
#include <cstdint>
#include <string>

#include "image/image_reading.h"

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

// Reads imageFolder + imageFileName once and identifies it. On success every field of
// image is replaced. On failure the texts keep the last successful load's values; kind and
// content are left unchanged when the file cannot be opened, else content is dropped and
// kind is 0 unless a start segment record had already decided it.
LoadOutcome loadImage(const std::string& imageFolder, const std::string& imageFileName,
                      FirmwareImage& image);

// The file's size alone picks the reading; its extension plays no part.
enum class Reading { EdidText, SmallImage, LargeImage };

inline constexpr std::uint64_t kEdidTextMinSize = 10001;
inline constexpr std::uint64_t kEdidTextMaxSize = 14999;
inline constexpr std::uint64_t kLargeImageMinSize = 60000;

constexpr Reading chooseReading(std::uint64_t fileSize) {
    if (fileSize >= kEdidTextMinSize && fileSize <= kEdidTextMaxSize) return Reading::EdidText;
    if (fileSize >= kLargeImageMinSize) return Reading::LargeImage;
    return Reading::SmallImage;
}

// "March 5, 2010": the UTC calendar date of a moment, with the English month name.
std::string formatReleaseDate(std::chrono::system_clock::time_point when);

// The file's last-modification date as formatReleaseDate gives it; empty when the
// time cannot be read.
std::string releaseDateOf(const std::string& path);

}  // namespace tarvel
