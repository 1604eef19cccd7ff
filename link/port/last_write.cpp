#include "link/port/last_write.h"

#include <thread>

namespace tarvel {
namespace {

// A start bit, eight data bits and a stop bit.
constexpr std::int64_t kBitsPerByte = 10;
// A receiver that polls its line, or a simulator on a busy machine, reads some
// milliseconds after the bytes came.
constexpr auto kFarEndMargin = std::chrono::milliseconds(20);

}  // namespace

void LastWrite::handedOver(std::size_t bytes) {
    if (bytes == 0) return;
    bytes_ = bytes;
    at_ = std::chrono::steady_clock::now();
}

void LastWrite::waitUntilSent(std::uint32_t baud) const {
    if (bytes_ == 0 || baud == 0) return;
    const auto wire = std::chrono::microseconds(static_cast<std::int64_t>(bytes_) * kBitsPerByte *
                                                1'000'000 / baud);
    std::this_thread::sleep_until(at_ + wire + kFarEndMargin);
}

}  // namespace tarvel
