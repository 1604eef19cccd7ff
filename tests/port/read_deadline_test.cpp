// The end conditions of a timed read and a timed write, on a clock the test moves by hand
// so that every limit can be checked to the microsecond. The backends' own tests run the
// same rules on real pseudo-terminals and sockets.
#include "link/port/read_deadline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvel {
namespace {

using std::chrono::microseconds;

// A clock that stands still until advanced; the scale compresses times as SystemClock does.
class HandClock final : public Clock {
  public:
    explicit HandClock(double scale = 1.0) : scale_(scale) {}
    TimePoint now() const override { return now_; }
    void sleep(Millis duration) override { now_ += scaled(duration); }
    microseconds scaled(Millis duration) const override {
        return microseconds(
            static_cast<std::int64_t>(static_cast<double>(duration.count()) * 1000.0 * scale_));
    }
    void advance(Millis duration) { now_ += duration; }

  private:
    double scale_;
    TimePoint now_{};
};

std::optional<microseconds> ms(std::int64_t n) {
    return microseconds(n * 1000);
}

struct ReadCase {
    const char* name;
    SerialTimeouts timeouts;  // interval, total multiplier, total constant, write ...
    std::size_t wanted;
    std::optional<microseconds> atStart;     // nullopt: no limit
    std::optional<microseconds> afterAByte;  // when a byte arrives 40 ms in
    bool immediate;
};

const ReadCase kReadCases[] = {
    // The probe profile: 500 + 3 x 10 ms in all; after a byte the 100 ms interval is nearer
    // than the 490 ms left of the total.
    {"ProbeProfile", {100, 10, 500, 10, 50}, 3, ms(530), ms(100), false},
    // The update profile on a 4111-byte read: the multiplier counts every wanted byte.
    {"UpdateProfileLongRead", {20, 10, 500, 10, 1000}, 4111, ms(41610), ms(20), false},
    // The interval counts only once a first byte is in: before it, nothing limits the read.
    {"IntervalOnly", {100, 0, 0, 0, 0}, 3, std::nullopt, ms(100), false},
    // Both totals 0 and no interval: the read waits for all it asked for.
    {"NoTimeouts", {0, 0, 0, 0, 0}, 3, std::nullopt, std::nullopt, false},
    // A total of 0 + n x multiplier is still a limit.
    {"MultiplierWithoutConstant", {0, 10, 0, 0, 0}, 3, ms(30), ms(0), false},
    // All bits of the interval and both totals 0: return at once with what is buffered.
    {"Immediate", {kImmediateRead, 0, 0, 0, 0}, 1, ms(0), ms(0), true},
    // All bits of the interval but a total constant, as after the sub-micro flash write:
    // no longer immediate, the total decides.
    {"AllBitsIntervalWithTotal", {kImmediateRead, 0, 1000, 0, 0}, 3, ms(1000), ms(960), false},
    // The virtual COM port during the firmware download: the long interval is nearer.
    {"VirtualComDownload", {10000, 10, 40000, 10, 1000}, 3, ms(40030), ms(10000), false},
};

TEST(ReadDeadline, EndsUnderTheThreeConditions) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        HandClock clock;
        ReadDeadline deadline(c.timeouts, c.wanted, clock);
        EXPECT_EQ(deadline.immediate(), c.immediate);
        EXPECT_EQ(deadline.remaining(), c.atStart);
        clock.advance(Millis(40));
        deadline.bytesArrived();
        EXPECT_EQ(deadline.remaining(), c.afterAByte);
    }
}

TEST(ReadDeadline, IntervalRestartsWithEveryByteAndNeverGoesNegative) {
    HandClock clock;
    ReadDeadline deadline({100, 0, 0, 0, 0}, 8, clock);
    deadline.bytesArrived();
    clock.advance(Millis(90));
    EXPECT_EQ(deadline.remaining(), ms(10));
    deadline.bytesArrived();
    EXPECT_EQ(deadline.remaining(), ms(100));
    clock.advance(Millis(150));
    EXPECT_EQ(deadline.remaining(), ms(0));
}

TEST(ReadDeadline, TimesAreScaledByTheClock) {
    HandClock clock(0.1);
    ReadDeadline deadline({100, 10, 500, 10, 50}, 3, clock);
    EXPECT_EQ(deadline.remaining(), ms(53));
    deadline.bytesArrived();
    EXPECT_EQ(deadline.remaining(), ms(10));
}

// The largest values the five fields hold: a read of a whole block then waits for
// centuries rather than wrapping round to a limit in the past.
TEST(ReadDeadline, LargestTotalsDoNotWrapIntoThePast) {
    HandClock clock;
    clock.advance(Millis(1000LL * 3600 * 24 * 365));  // a year of uptime
    ReadDeadline deadline({0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}, 4111, clock);
    const auto left = deadline.remaining();
    ASSERT_TRUE(left);
    EXPECT_GT(*left, std::chrono::hours(24 * 365 * 30));
    EXPECT_GT(*timeUntil(writeDeadline({0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}, 4111, clock), clock),
              std::chrono::hours(24 * 365 * 30));
}

TEST(WriteDeadline, IsTheConstantPlusTheMultiplierPerByte) {
    HandClock clock;
    // The update profile writing the largest FirmwareBlockFrame: 1000 + 4111 x 10 ms.
    EXPECT_EQ(timeUntil(writeDeadline({20, 10, 500, 10, 1000}, 4111, clock), clock), ms(42110));
    EXPECT_EQ(timeUntil(writeDeadline({100, 10, 500, 10, 50}, 8, clock), clock), ms(130));
    EXPECT_EQ(writeDeadline({100, 10, 500, 0, 0}, 8, clock), std::nullopt) << "no write limit";
}

}  // namespace
}  // namespace tarvel
