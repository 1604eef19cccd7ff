#include "link/port/read_deadline.h"

#include <algorithm>
#include <climits>

namespace tarvel {

namespace {
using std::chrono::microseconds;

// Longer than any wait could matter (about 35 years), and small enough that the clock's
// microseconds and time points hold it: the largest fields times a whole block would
// overflow them and wrap round to a deadline in the past.
constexpr std::uint64_t kLongestTotalMs = std::uint64_t{1} << 40;

Millis totalFor(std::uint32_t constant, std::uint32_t multiplier, std::size_t n) {
    // 64 bits: a 4096-byte block times a large multiplier must not wrap.
    const std::uint64_t total =
        std::uint64_t{constant} + std::uint64_t{multiplier} * static_cast<std::uint64_t>(n);
    return Millis(static_cast<Millis::rep>(std::min(total, kLongestTotalMs)));
}
}  // namespace

ReadDeadline::ReadDeadline(const SerialTimeouts& timeouts, std::size_t wanted, const Clock& clock)
    : clock_(clock) {
    const bool noTotals = timeouts.readTotalConstant == 0 && timeouts.readTotalMultiplier == 0;
    immediate_ = timeouts.readInterval == kImmediateRead && noTotals;
    if (!noTotals) {
        totalEnd_ = clock_.now() + clock_.scaled(totalFor(timeouts.readTotalConstant,
                                                          timeouts.readTotalMultiplier, wanted));
    }
    if (timeouts.readInterval != 0 && !immediate_) {
        interval_ = clock_.scaled(Millis(timeouts.readInterval));
    }
}

void ReadDeadline::bytesArrived() {
    if (interval_) intervalEnd_ = clock_.now() + *interval_;
}

std::optional<microseconds> ReadDeadline::remaining() const {
    if (immediate_) return microseconds::zero();
    std::optional<Clock::TimePoint> end = totalEnd_;
    if (intervalEnd_) end = end ? std::min(*end, *intervalEnd_) : *intervalEnd_;
    return timeUntil(end, clock_);
}

std::optional<Clock::TimePoint> writeDeadline(const SerialTimeouts& timeouts, std::size_t n,
                                              const Clock& clock) {
    if (timeouts.writeTotalConstant == 0 && timeouts.writeTotalMultiplier == 0) {
        return std::nullopt;
    }
    return clock.now() +
           clock.scaled(totalFor(timeouts.writeTotalConstant, timeouts.writeTotalMultiplier, n));
}

int pollMilliseconds(std::optional<microseconds> wait) {
    if (!wait) return -1;
    const auto ms = (wait->count() + 999) / 1000;
    return static_cast<int>(std::min<std::int64_t>(ms, INT_MAX));
}

std::optional<microseconds> timeUntil(std::optional<Clock::TimePoint> deadline,
                                      const Clock& clock) {
    if (!deadline) return std::nullopt;
    const auto left = std::chrono::duration_cast<microseconds>(*deadline - clock.now());
    return std::max(left, microseconds::zero());
}

}  // namespace tarvel
