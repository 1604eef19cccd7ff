#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvel {

inline constexpr std::size_t kSmallImageSize = 0x8000;

// The memory of a small image as its data records wrote it. Bytes no record wrote, and
// any read beyond the memory, give 0xFF, as erased flash does.
struct SmallImage {
    std::array<std::uint8_t, kSmallImageSize> memory;
    std::uint32_t highestEnd = 0;  // just past the last byte of the highest data record

    SmallImage() { memory.fill(0xFF); }
    std::uint8_t at(std::size_t address) const {
        return address < memory.size() ? memory[address] : 0xFF;
    }
};

}  // namespace tarvel
