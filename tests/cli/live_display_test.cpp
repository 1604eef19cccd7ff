// The single run's bar fitted to a terminal, the columns a coloured line takes, and the
// rule a signal meets, tested in-process.
#include <gtest/gtest.h>

#include <csignal>

#include "cli/live_screen.h"
#include "cli/progress_printer.h"
#include "cli/signal_stop.h"

namespace tarvel::cli {
namespace {

TransferProgress halfWay() {
    TransferProgress p;
    p.percent = 45;
    p.sent = 17000;
    p.total = 37952;
    p.bytesPerSecond = 11400;
    p.secondsLeft = 4.2;
    return p;
}

// The least useful fields go first: the phase (its own line is above the bar), the bar's
// length, the bytes, the rate, the bar; the percent stays.
TEST(BarLine, FitsTheColumnsDroppingTheLeastUsefulFirst) {
    const std::string phase = "Download firmware code...";
    struct Case {
        std::size_t columns;
        std::vector<std::string> shown, gone;
    };
    const Case cases[] = {
        {160, {phase, "[##", " 45%", "17,000 of 37,952 bytes", "11.4 kB/s", "0:05 left"}, {}},
        {79, {"[##", " 45%", "17,000 of 37,952 bytes", "11.4 kB/s", "0:05 left"}, {phase}},
        {50, {"[##", " 45%", "11.4 kB/s", "0:05 left"}, {phase, "bytes"}},
        {30, {"[#", " 45%", "0:05 left"}, {phase, "bytes", "kB/s"}},
        {20, {" 45%", "0:05 left"}, {"["}},
        {8, {" 45%"}, {"left"}},
    };
    for (const Case& c : cases) {
        const std::string line = barLine(phase, 45, halfWay(), c.columns);
        EXPECT_LE(line.size(), c.columns) << line;
        for (const std::string& part : c.shown)
            EXPECT_NE(line.find(part), std::string::npos) << line;
        for (const std::string& part : c.gone)
            EXPECT_EQ(line.find(part), std::string::npos) << line;
    }
}

// The bar does not move as the numbers after it change their width.
TEST(BarLine, KeepsItsLengthAsTheNumbersChange) {
    TransferProgress early = halfWay();
    early.sent = 5;
    early.bytesPerSecond = 0;
    early.secondsLeft = 0.5;
    const std::string a = barLine("", 0, early, 79), b = barLine("", 45, halfWay(), 79);
    EXPECT_EQ(a.find(']'), b.find(']')) << a << "\n" << b;
}

TEST(BarLine, CompleteBarShowsNoTimeLeft) {
    const std::string line = barLine("", 100, halfWay(), 79);
    EXPECT_NE(line.find("100%"), std::string::npos) << line;
    EXPECT_EQ(line.find("left"), std::string::npos) << line;
}

TEST(LiveScreen, ColourTakesNoColumnsAndACutKeepsItWhole) {
    const std::string red = painted("FAILED now", Tone::Failure, true);
    EXPECT_EQ(red, "\x1b[31mFAILED now\x1b[0m");
    EXPECT_EQ(painted("FAILED", Tone::Failure, false), "FAILED");
    EXPECT_EQ(visibleWidth(red), 10u);
    EXPECT_EQ(cutToWidth(red, 6), "\x1b[31mFAILED\x1b[0m");
    EXPECT_EQ(visibleWidth("Größe"), 5u);
    EXPECT_EQ(cutToWidth("Größe", 3), "Grö");
}

// Flash untouched: stop at once. Flash being written: go on after the first signal, stop
// at the next frame after a second within ten seconds; a second one later warns again.
TEST(StopPolicy, StopsTheUntouchedAndLetsTheWrittenFinishUnlessInsisted) {
    using namespace std::chrono_literals;
    UpdateStop untouched, writing;
    ASSERT_TRUE(writing.beginFlashChange());
    StopPolicy policy;
    const auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(policy.apply({&untouched, &writing}, now), StopPolicy::Verdict::Warned);
    EXPECT_EQ(policy.goingOn(), 1u);
    EXPECT_TRUE(untouched.stopRequested());
    EXPECT_FALSE(writing.stopRequested());
    EXPECT_EQ(policy.apply({&writing}, now + 11s), StopPolicy::Verdict::Warned);
    EXPECT_FALSE(writing.stopRequested());
    EXPECT_EQ(policy.apply({&writing}, now + 15s), StopPolicy::Verdict::Insisted);
    EXPECT_TRUE(writing.stopRequested());

    UpdateStop alone;
    EXPECT_EQ(StopPolicy().apply({&alone}, now), StopPolicy::Verdict::Stopped);
}

TEST(StopPolicy, WarningSaysWhenTheUpdateFinishesFromTheBarsEstimate) {
    EXPECT_EQ(goingOnWarning(std::nullopt, 9.2, SIGINT),
              "The display's flash is being written: stopping now leaves the display without "
              "firmware. The update finishes in about 10 seconds; send SIGINT again within 10 "
              "seconds to stop anyway.");
    EXPECT_EQ(goingOnWarning(2, std::nullopt, SIGTERM),
              "Displays being written: 2. Stopping them now leaves them without firmware, so "
              "they go on and the others stop. Send SIGTERM again within 10 seconds to stop them "
              "anyway.");
}

}  // namespace
}  // namespace tarvel::cli
