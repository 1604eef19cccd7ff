#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarvel {

// The text of an EDID descriptor is 13 bytes.
inline constexpr std::size_t kEdidNameLength = 13;
// Offsets of the descriptor texts within an EDID block.
inline constexpr std::size_t kEdidModelNameOffset = 113;  // fourth descriptor
inline constexpr std::size_t kEdidSerialOffset = 77;      // second descriptor

// A model name from the 13 bytes of a descriptor text: every byte outside 0x21..0x7F
// becomes a blank and the trailing blanks are cut off.
std::string applyNameRule(std::span<const std::uint8_t, kEdidNameLength> bytes);

// The serial text page 1 suggests: the descriptor bytes as they are, up to the first
// zero byte.
std::string serialTextOf(std::span<const std::uint8_t, kEdidNameLength> bytes);

}  // namespace tarvel
