#include "sim/flash_memory.h"

namespace tarvel::sim {

void FlashMemory::write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        Page& page = pages_[address / kPageSize];
        page.bytes[address % kPageSize] = b;
        page.written.set(address % kPageSize);
        ++address;
    }
}

std::optional<std::uint32_t> FlashMemory::lowestWritten() const {
    if (pages_.empty()) return std::nullopt;
    const auto& [number, page] = *pages_.begin();
    for (std::uint32_t i = 0; i < kPageSize; ++i)
        if (page.written.test(i)) return number * kPageSize + i;
    return std::nullopt;  // pages exist only once written
}

std::optional<std::uint32_t> FlashMemory::highestWritten() const {
    if (pages_.empty()) return std::nullopt;
    const auto& [number, page] = *pages_.rbegin();
    for (std::uint32_t i = kPageSize; i-- > 0;)
        if (page.written.test(i)) return number * kPageSize + i;
    return std::nullopt;
}

std::vector<std::uint8_t> FlashMemory::image() const {
    auto low = lowestWritten();
    auto high = highestWritten();
    if (!low || !high) return {};
    std::vector<std::uint8_t> out(std::size_t{*high} - *low + 1, 0xFF);
    for (const auto& [number, page] : pages_) {
        for (std::uint32_t i = 0; i < kPageSize; ++i) {
            if (!page.written.test(i)) continue;
            out[std::size_t{number} * kPageSize + i - *low] = page.bytes[i];
        }
    }
    return out;
}

}  // namespace tarvel::sim
