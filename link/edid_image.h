#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "image/byte_reader.h"

namespace tarvel {

inline constexpr std::size_t kEdidBufferSize = 256;

// Reads an EDID text dump into the buffer (pre-filled with 0xFF by the caller) and
// aligns it to its header; returns 0 (unusable), 128 or 256. Block sums are not tested.
std::size_t LoadEdidImage(ByteReader& file, std::span<std::uint8_t, kEdidBufferSize> buffer);

// Writes week, year and serial into the first block and recomputes its checksum.
void StampEdid(std::span<std::uint8_t, kEdidBufferSize> buffer, std::uint8_t yearIndex,
               std::uint8_t week, std::string_view serialText);

}  // namespace tarvel
