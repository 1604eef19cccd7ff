// The two sums the display's loader checks, against its published check values.
#include "link/checksum.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tarvel {
namespace {

std::vector<std::uint8_t> ascii(std::string_view text) {
    return {text.begin(), text.end()};
}

// CRC-16 with polynomial 0x1021 and the polynomial itself as the starting register: the
// loader refuses a FirmwareBlockFrame whose CRC was computed from 0 or 0xFFFF.
TEST(BlockCrc, GivesTheLoadersCheckValues) {
    EXPECT_EQ(blockCrc16(ascii("abc")), 0xEB62);
    EXPECT_EQ(blockCrc16(ascii("123456789")), 0x5E86);
    EXPECT_EQ(blockCrc16({}), 0x1021);
}

// A bit-by-bit reading of the register, to hold the table-driven one to it on every byte
// value and on data as long as the largest block.
std::uint16_t crcBitByBit(const std::vector<std::uint8_t>& data) {
    std::uint16_t reg = 0x1021;
    for (std::uint8_t b : data) {
        for (int bit = 0; bit < 8; ++bit) {
            bool top = ((b ^ (reg >> 8)) & 0x80) != 0;
            reg = static_cast<std::uint16_t>(reg << 1);
            if (top) reg ^= 0x1021;
            b = static_cast<std::uint8_t>(b << 1);
        }
    }
    return reg;
}

TEST(BlockCrc, MatchesTheBitwiseRegisterOnAFullBlock) {
    std::vector<std::uint8_t> data(4096);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    EXPECT_EQ(blockCrc16(data), crcBitByBit(data));
    for (unsigned b = 0; b < 256; ++b) {
        std::vector<std::uint8_t> one{static_cast<std::uint8_t>(b)};
        EXPECT_EQ(blockCrc16(one), crcBitByBit(one)) << b;
    }
}

}  // namespace
}  // namespace tarvel
