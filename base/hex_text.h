#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvel {

enum class HexLetters { Upper, Lower };

// Bytes as two hexadecimal digits each, with the separator between them: {0x0A, 0xFF}
// gives "0AFF", or "0A FF" with " ". Upper-case letters unless asked otherwise (the
// display's files only accept upper case). The one writer of bytes as text, for reports,
// traces, transcripts and the test files that feed the readers.
inline std::string hexText(std::span<const std::uint8_t> bytes, std::string_view separator = {},
                           HexLetters letters = HexLetters::Upper) {
    const char* digits = letters == HexLetters::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * (2 + separator.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += separator;
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// One byte as two digits: hexText of a single byte.
inline std::string hexText(std::uint8_t byte, HexLetters letters = HexLetters::Upper) {
    return hexText(std::span<const std::uint8_t>(&byte, 1), {}, letters);
}

}  // namespace tarvel
