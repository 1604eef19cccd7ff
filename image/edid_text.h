#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/byte_reader.h"
#include "image/image_reading.h"

namespace tarvel {

// The EDID text reading: a dump of 256 bytes written as two-digit hexadecimal tokens,
// whatever else stands between them.

// A run of hexadecimal digits is taken in tokens of at most this many characters.
inline constexpr std::size_t kEdidTokenLimit = 128;

// Collects the bytes of an EDID text dump: the two-digit tokens, up to 256 of them.
std::vector<std::uint8_t> readEdidTokens(ByteReader& in);

// Where the EDID header first stands among the bytes (at most 248, so that a whole
// header fits in 256 bytes), or kNoEdidHeader.
inline constexpr std::size_t kNoEdidHeader = static_cast<std::size_t>(-1);
std::size_t findEdidHeader(std::span<const std::uint8_t> bytes);

// Finds the EDID header, realigns the dump to it (bytes the dump did not supply read as
// 0xFF) and tests the block sums. Returns the block, or fails.
ReadingResult validateEdidBlock(std::span<const std::uint8_t> bytes,
                                std::vector<std::uint8_t>& block);

// Tokens, validation, then the VGA/DVI decision.
ReadingResult readEdidText(ByteReader& in, ImageFindings& findings);

}  // namespace tarvel
