#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::cli {

// An EDID's serial text is single-byte text, one character per byte, as the wizard's SN
// box shows and takes it (Latin-1). The terminal and JSON speak UTF-8.

// The bytes as UTF-8 text: a byte above 0x7F is the Latin-1 character of its value.
std::string serialTextAsUtf8(std::string_view bytes);

// The bytes of a serial typed as UTF-8 text: one per character. Nothing when a character
// has no single byte (above U+00FF). Text that is not UTF-8 at all is taken byte for byte.
std::optional<std::string> serialBytesOfUtf8(std::string_view text);

}  // namespace tarvel::cli
