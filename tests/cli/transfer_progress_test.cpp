// The one computation behind the single run's bar, the fleet's live table and the signal
// warning: the share of the bytes sent, the rate the link moves them at, and the time left.
#include "cli/transfer_progress.h"

#include <gtest/gtest.h>

namespace tarvel::cli {
namespace {

constexpr double kLineRate = 11520;  // 115200 baud, ten bits a byte

TEST(TransferProgress, TimeLeftIsTheRestAtTheRatePlusThePausesToCome) {
    struct Case {
        const char* name;
        std::uint64_t sent, total;
        TransferTimes times;  // measured rate, line rate, pause running, pauses to come
        int percent;
        std::optional<double> secondsLeft;
    };
    const Case cases[] = {
        // No rate measured yet: the line's rate stands in for it.
        {"NothingSentYet", 0, 11520, {0, kLineRate, 0.0, 2.5}, 0, 1.0 + 2.5},
        {"Measured", 5000, 10000, {2500, kLineRate, 0.0, 1.0}, 50, 5000 / 2500.0 + 1.0},
        // The pause running now counts with what is left of it.
        {"DuringAPause", 5000, 10000, {2500, kLineRate, 2.25, 3.0}, 50, 2.0 + 2.25 + 3.0},
        // The control frames around the data are not in the total: the bar stops at 99%.
        {"MoreThanTheTotal", 12000, 10000, {2500, kLineRate, 0.0, 1.0}, 99, 1.0},
        {"NoRateAtAll", 0, 10000, {0, 0, 0.0, 2.0}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const TransferProgress p = transferProgress(c.sent, c.total, c.times);
        EXPECT_EQ(p.percent, c.percent) << c.name;
        EXPECT_DOUBLE_EQ(p.bytesPerSecond, c.times.bytesPerSecond) << c.name;
        ASSERT_EQ(p.secondsLeft.has_value(), c.secondsLeft.has_value()) << c.name;
        if (c.secondsLeft) {
            EXPECT_NEAR(*p.secondsLeft, *c.secondsLeft, 1e-9) << c.name;
        }
    }
}

// A phase's pauses count only against that phase: retries that pause longer than the ISP
// download's share leave the erase's and the power-on's whole.
TEST(TransferProgress, PausesToComeAreBudgetedPhaseByPhase) {
    const std::vector<double> budgets{1.5, 1.1, 0.5, 6.0, 0.0, 0.5, 2.5};
    EXPECT_DOUBLE_EQ(pausesToCome(budgets, 0, 0.0), 12.1);
    EXPECT_DOUBLE_EQ(pausesToCome(budgets, 2, 5.7), 6.0 + 0.5 + 2.5);  // retries in phase 2
    EXPECT_DOUBLE_EQ(pausesToCome(budgets, 3, 3.0), 3.0 + 0.5 + 2.5);  // half the erase
    EXPECT_DOUBLE_EQ(pausesToCome(budgets, 6, 2.5), 0.0);
    EXPECT_DOUBLE_EQ(pausesToCome(budgets, 7, 0.0), 0.0);
}

TEST(TransferProgress, EmptyUpdateNeverDividesByZero) {
    const TransferProgress p = transferProgress(0, 0, {0, kLineRate, 0.0, 0.0});
    EXPECT_EQ(p.total, 1u);
    EXPECT_EQ(p.percent, 0);
}

// The time left is rounded up, so that "0:00 left" comes only at the end.
TEST(TransferProgress, TextGroupsThousandsAndRoundsTheTimeLeftUp) {
    TransferProgress p;
    p.sent = 12288;
    p.total = 1034816;
    p.bytesPerSecond = 4100;
    p.secondsLeft = 64.2;
    EXPECT_EQ(transferText(p), "12,288 of 1,034,816 bytes  4.1 kB/s  1:05 left");
    p.bytesPerSecond = 0;
    p.secondsLeft.reset();
    EXPECT_EQ(transferText(p), "12,288 of 1,034,816 bytes");
    EXPECT_EQ(timeLeftText(0.4), "0:01 left");
    EXPECT_EQ(timeLeftText(0.01), "0:00 left");
    EXPECT_EQ(durationText(59.6), "1:00");
    EXPECT_EQ(durationText(3600), "60:00");
    EXPECT_EQ(rateText(0), "");
    EXPECT_EQ(thousandsText(999), "999");
    EXPECT_EQ(thousandsText(1000), "1,000");
}

}  // namespace
}  // namespace tarvel::cli
