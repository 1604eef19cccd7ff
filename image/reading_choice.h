#pragma once
#include <cstdint>

namespace tarvel {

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

}  // namespace tarvel
