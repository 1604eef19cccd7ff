#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarvel {

// A model name is 13 characters: the text of an EDID descriptor, and the name field of
// the display's "MNA" answer.
inline constexpr std::size_t kModelNameLength = 13;
// Offsets of the descriptor texts within an EDID block.
inline constexpr std::size_t kEdidModelNameOffset = 113;  // fourth descriptor
inline constexpr std::size_t kEdidSerialOffset = 77;      // second descriptor

// The model name rule, for an image's EDID and for the display's answer alike: every
// byte outside 0x21..0x7F becomes a blank and the trailing blanks are cut off, so that the
// two names compare.
std::string modelNameOf(std::span<const std::uint8_t, kModelNameLength> text);

// The serial text page 1 suggests: the descriptor bytes as they are, up to the first
// zero byte.
std::string serialTextOf(std::span<const std::uint8_t, kModelNameLength> text);

}  // namespace tarvel
