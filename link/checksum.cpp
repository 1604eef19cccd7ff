#include "link/checksum.h"

#include <array>

namespace tarvel {
namespace {
constexpr std::uint16_t kPolynomial = 0x1021;

constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint16_t reg = static_cast<std::uint16_t>(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x8000) ? static_cast<std::uint16_t>((reg << 1) ^ kPolynomial)
                                 : static_cast<std::uint16_t>(reg << 1);
        table[b] = reg;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();
}  // namespace

std::uint8_t zeroSum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::uint16_t blockCrc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = kPolynomial;
    for (std::uint8_t b : bytes)
        reg = static_cast<std::uint16_t>((reg << 8) ^ kCrcTable[((reg >> 8) ^ b) & 0xFF]);
    return reg;
}

}  // namespace tarvel
