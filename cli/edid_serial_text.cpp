#include "cli/edid_serial_text.h"

namespace tarvel::cli {

std::string serialTextAsUtf8(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::optional<std::string> serialBytesOfUtf8(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            bytes += text[i];
            continue;
        }
        const bool hasTrail =
            i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80;
        if (!hasTrail || lead < 0xC2 || lead > 0xF4) return std::string(text);  // not UTF-8
        if (lead > 0xC3) return std::nullopt;  // a character above U+00FF
        bytes += static_cast<char>((lead & 0x03) << 6 | (text[i + 1] & 0x3F));
        ++i;
    }
    return bytes;
}

}  // namespace tarvel::cli
