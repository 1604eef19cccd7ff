// The one computation behind the single run's bar and the fleet's live table: the share
// of the bytes sent, the rate the link moves them at, and the time left.
#include "cli/transfer_progress.h"

#include <gtest/gtest.h>

namespace tarvel::cli {
namespace {

constexpr double kLineRate = 11520;  // 115200 baud, ten bits a byte

TEST(TransferProgress, TimeLeftIsTheRestAtTheRatePlusThePausesToCome) {
    struct Case {
        const char* name;
        std::uint64_t sent, total;
        TransferTimes times;
        int percent;
        double bytesPerSecond;
        std::optional<double> secondsLeft;
    };
    const Case cases[] = {
        // Too few bytes to tell a rate by: the line's rate stands in for it.
        {"NothingSentYet", 0, 11520, {1.0, 0.5, 3.0, kLineRate}, 0, 0, 1.0 + 2.5},
        {"BelowTheSample", 1000, 12520, {1.0, 0.0, 0.0, kLineRate}, 7, 0, 1.0},
        // The pauses are left out of the rate and counted on their own.
        {"Measured", 5000, 10000, {3.0, 1.0, 2.0, kLineRate}, 50, 2500, 5000 / 2500.0 + 1.0},
        // Retries paused longer than scheduled: no pause is still to come, none negative.
        {"PausedLongerThanScheduled", 5000, 10000, {6.0, 4.0, 2.0, kLineRate}, 50, 2500, 2.0},
        // The control frames around the data are not in the total: the bar stops at 99%.
        {"MoreThanTheTotal", 12000, 10000, {4.0, 0.0, 1.0, kLineRate}, 99, 2500, 1.0},
        {"NoRateAtAll", 0, 10000, {1.0, 0.0, 2.0, 0.0}, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const TransferProgress p = transferProgress(c.sent, c.total, c.times);
        EXPECT_EQ(p.percent, c.percent) << c.name;
        EXPECT_DOUBLE_EQ(p.bytesPerSecond, c.bytesPerSecond) << c.name;
        ASSERT_EQ(p.secondsLeft.has_value(), c.secondsLeft.has_value()) << c.name;
        if (c.secondsLeft) {
            EXPECT_NEAR(*p.secondsLeft, *c.secondsLeft, 1e-9) << c.name;
        }
    }
}

TEST(TransferProgress, EmptyUpdateNeverDividesByZero) {
    const TransferProgress p = transferProgress(0, 0, {0.0, 0.0, 0.0, kLineRate});
    EXPECT_EQ(p.total, 1u);
    EXPECT_EQ(p.percent, 0);
}

TEST(TransferProgress, TextGroupsThousandsAndRoundsTheTimeLeft) {
    TransferProgress p;
    p.sent = 12288;
    p.total = 1034816;
    p.bytesPerSecond = 4100;
    p.secondsLeft = 64.6;
    EXPECT_EQ(transferText(p), "12,288 of 1,034,816 bytes  4.1 kB/s  1:05 left");
    p.bytesPerSecond = 0;
    p.secondsLeft.reset();
    EXPECT_EQ(transferText(p), "12,288 of 1,034,816 bytes");
    EXPECT_EQ(durationText(59.6), "1:00");
    EXPECT_EQ(durationText(3600), "60:00");
    EXPECT_EQ(rateText(0), "");
}

}  // namespace
}  // namespace tarvel::cli
