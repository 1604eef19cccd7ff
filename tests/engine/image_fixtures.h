#pragma once
// Image files for the update tests, with what the display should hold afterwards worked
// out independently of the engine's readers.
#include <cstdint>
#include <string>
#include <vector>

#include "base/hex_text.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel::test {

// Bytes that differ from their neighbours, so that a misplaced block shows.
inline std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

// A main firmware file: 16-byte records from base (type 4 records where the upper
// address changes) and the end record.
inline std::string mainFirmwareHex(std::uint32_t base, const std::vector<std::uint8_t>& bytes) {
    return hexImage(base, bytes) + hexEnd();
}

// The first 128-byte block after stamping, as the display must receive it.
inline std::vector<std::uint8_t> stampedEdid(std::vector<std::uint8_t> edid, std::uint8_t yearIndex,
                                             std::uint8_t week, const std::string& serial) {
    edid[16] = week;
    edid[17] = static_cast<std::uint8_t>(yearIndex + 20);
    for (std::size_t i = 0; i < 13; ++i)
        edid[77 + i] = i < serial.size() ? static_cast<std::uint8_t>(serial[i]) : ' ';
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += edid[i];
    edid[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    return edid;
}

// What a 128-byte block download leaves: the image padded with 0xFF to whole blocks.
inline std::vector<std::uint8_t> paddedToBlocks(std::vector<std::uint8_t> bytes) {
    bytes.resize((bytes.size() + 127) / 128 * 128, 0xFF);
    return bytes;
}

}  // namespace tarvel::test
