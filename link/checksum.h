#pragma once
#include <cstdint>
#include <span>

namespace tarvel {

// The value that makes the sum of the bytes plus itself 0 modulo 256.
std::uint8_t zeroSum(std::span<const std::uint8_t> bytes);

// CRC-16 of a firmware block: polynomial 0x1021, MSB first, initial value 0x1021 (the
// polynomial itself, as the display's loader expects), no reflection, no final xor.
std::uint16_t blockCrc16(std::span<const std::uint8_t> bytes);

}  // namespace tarvel
