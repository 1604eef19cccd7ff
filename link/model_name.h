#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarvel {

inline constexpr std::size_t kModelNameLength = 13;

// The display's model name from the 13 characters of its "MNA" answer: characters
// above 0x7F and at or below 0x20 become spaces, and the trailing run of them goes.
std::string cleanModelName(std::span<const std::uint8_t> characters);

}  // namespace tarvel
