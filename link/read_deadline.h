#pragma once
#include <chrono>
#include <cstddef>
#include <optional>

#include "link/clock.h"
#include "link/serial_port.h"

namespace tarvel {

// The end conditions of one timed read, shared by the serial and the TCP backend: a read
// of up to n bytes ends when n bytes have arrived, when more than readInterval passes
// between two received bytes (counted only once a first byte is in), or when
// readTotalConstant + n * readTotalMultiplier has passed since the read began. Both
// totals 0 mean no total limit; readInterval 0 means no interval limit; kImmediateRead
// with both totals 0 returns at once with what is buffered. Durations go through
// Clock::scaled() so that tests can compress them.
class ReadDeadline {
  public:
    ReadDeadline(const SerialTimeouts& timeouts, std::size_t wanted, const Clock& clock);

    bool immediate() const { return immediate_; }
    // Call after bytes arrived: restarts the interval timer.
    void bytesArrived();
    // How long the read may still wait for more bytes: nullopt for no limit, zero when it
    // has to end now.
    std::optional<std::chrono::microseconds> remaining() const;

  private:
    const Clock& clock_;
    bool immediate_ = false;
    std::optional<Clock::TimePoint> totalEnd_;
    std::optional<std::chrono::microseconds> interval_;
    std::optional<Clock::TimePoint> intervalEnd_;
};

// When a write of n bytes has to give up: nullopt when both write timeouts are 0.
std::optional<Clock::TimePoint> writeDeadline(const SerialTimeouts& timeouts, std::size_t n,
                                              const Clock& clock);

// A wait for poll(): milliseconds rounded up, -1 for no limit.
int pollMilliseconds(std::optional<std::chrono::microseconds> wait);
// The time left until a deadline, never negative; nullopt stays nullopt.
std::optional<std::chrono::microseconds> timeUntil(std::optional<Clock::TimePoint> deadline,
                                                   const Clock& clock);

}  // namespace tarvel
