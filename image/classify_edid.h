#pragma once
#include <cstdint>
#include <span>

namespace tarvel {

// VgaEdid or DviEdid, from the digital-input bit (bit 7) of the block's byte 20.
std::uint8_t classifyEdid(std::span<const std::uint8_t> block);

}  // namespace tarvel
