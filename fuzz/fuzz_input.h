#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvel::fuzz {

// Takes the fuzzer's bytes from the front: the first few choose options, the rest is data.
class FuzzInput {
  public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    bool empty() const { return bytes_.empty(); }
    // The next byte, or fallback when none is left.
    std::uint8_t byte(std::uint8_t fallback = 0) {
        if (bytes_.empty()) return fallback;
        std::uint8_t b = bytes_.front();
        bytes_ = bytes_.subspan(1);
        return b;
    }
    // Up to count bytes.
    std::span<const std::uint8_t> take(std::size_t count) {
        auto part = bytes_.first(count < bytes_.size() ? count : bytes_.size());
        bytes_ = bytes_.subspan(part.size());
        return part;
    }
    std::span<const std::uint8_t> rest() { return take(bytes_.size()); }

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace tarvel::fuzz
