#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

#include "link/port/clock.h"
#include "link/port/serial_port.h"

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

// A port over a stream (POSIX serial, TCP) whose timeouts the port keeps itself and applies
// through readStream and writeStream, rather than handing them to the system.
class StreamPort : public SerialPort {
  public:
    bool getTimeouts(SerialTimeouts& out) override {
        out = timeouts_;
        return true;
    }
    bool setTimeouts(const SerialTimeouts& timeouts) override {
        timeouts_ = timeouts;
        return true;
    }

  protected:
    SerialTimeouts timeouts_;
};

// How a backend's wait for its line ended.
enum class LineWait { Ready, TimedOut, Failed };

// One timed read over a stream, the loop both the serial and the TCP backend run.
// waitReadable(limit) waits up to the limit (nullopt: none) for bytes; receive(span) takes
// what came: the count (> 0), 0 when nothing was there after all, < 0 when the line is gone.
template <class WaitReadable, class Receive>
ReadResult readStream(const SerialTimeouts& timeouts, std::span<std::uint8_t> buffer,
                      const Clock& clock, WaitReadable waitReadable, Receive receive) {
    ReadDeadline deadline(timeouts, buffer.size(), clock);
    std::size_t count = 0;
    while (count < buffer.size()) {
        const LineWait wait = waitReadable(deadline.remaining());
        if (wait == LineWait::TimedOut) break;
        if (wait == LineWait::Failed) return {false, count};
        const long got = receive(buffer.subspan(count));
        if (got < 0) return {false, count};
        if (got == 0) continue;
        count += static_cast<std::size_t>(got);
        deadline.bytesArrived();
    }
    return {true, count};
}

// One timed write over a stream: send(span) gives the count taken (> 0), 0 when the line
// takes nothing for now (the loop waits until waitWritable says it would), < 0 on failure.
// Returns how many bytes were written before the end, a failure or the write deadline.
template <class WaitWritable, class Send>
std::size_t writeStream(const SerialTimeouts& timeouts, std::span<const std::uint8_t> bytes,
                        const Clock& clock, WaitWritable waitWritable, Send send) {
    const auto deadline = writeDeadline(timeouts, bytes.size(), clock);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const long put = send(bytes.subspan(written));
        if (put > 0) {
            written += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0) break;
        const auto left = timeUntil(deadline, clock);
        if (left && left->count() == 0) break;
        if (waitWritable(left) != LineWait::Ready) break;
    }
    return written;
}

}  // namespace tarvel
