#pragma once
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace tarvel::sim {

// The display's main flash as far as it was written: sparse pages of 4 KB, erased bytes
// reading 0xFF.
class FlashMemory {
  public:
    void erase() { pages_.clear(); }
    void write(std::uint32_t address, std::span<const std::uint8_t> bytes);

    bool empty() const { return pages_.empty(); }
    std::optional<std::uint32_t> lowestWritten() const;
    std::optional<std::uint32_t> highestWritten() const;
    // From the lowest to the highest written address, 0xFF in the gaps; empty if nothing.
    std::vector<std::uint8_t> image() const;

  private:
    static constexpr std::uint32_t kPageSize = 4096;
    struct Page {
        Page() { bytes.fill(0xFF); }
        std::array<std::uint8_t, kPageSize> bytes;
        std::bitset<kPageSize> written;
    };
    std::map<std::uint32_t, Page> pages_;  // keyed by page number
};

}  // namespace tarvel::sim
