#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvel {

// Hexadecimal digits as the display's files write them: "0" to "9" and "A" to "F" only.

// Digit values by character, -1 for a non-digit (lower case is not a digit here).
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

// The value of a character 0..255, -1 when it is not a digit.
inline int hexValue(int c) {
    return kHexDigitValues[static_cast<std::size_t>(c)];
}

// The byte two characters give, or a negative value when they are not a byte.
inline int hexPairValue(const std::uint8_t* chars) {
    return hexValue(chars[0]) * 16 | hexValue(chars[1]);
}

// Decodes count bytes from 2 x count characters into bytes; returns the sum of the
// bytes, or -1 when a pair is not a byte. Several digits are decoded at once, so this is
// the hot path of reading the largest images.
int decodeHexPairs(const std::uint8_t* chars, std::size_t count, std::uint8_t* bytes);

}  // namespace tarvel
