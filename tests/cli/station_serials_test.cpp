// The serial plans of a station: a pattern's serials and the number each one has back.
#include <gtest/gtest.h>

#include "cli/station_serials.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel::cli {
namespace {

struct PatternCase {
    const char* pattern;
    std::uint64_t index;
    const char* serial;
};

TEST(SerialPlan, PatternsGiveEachNumberItsSerialAndBack) {
    for (const PatternCase& c :
         {PatternCase{"TV{:06}", 1201, "TV001201"}, PatternCase{"TV{:06}", 1234567, "TV1234567"},
          PatternCase{"{}", 7, "7"}, PatternCase{"A{:4}B", 12, "A  12B"},
          PatternCase{"{{x}}{:03}", 5, "{x}005"}}) {
        std::string error;
        const SerialPlan plan = SerialPlan::fromPattern(c.pattern, 1, error);
        ASSERT_EQ(error, "") << c.pattern;
        EXPECT_EQ(plan.serialAt(c.index), c.serial) << c.pattern;
        EXPECT_EQ(plan.indexOf(c.serial), c.index) << c.pattern;
    }
    std::string error;
    const SerialPlan plan = SerialPlan::fromPattern("TV{:06}", 1, error);
    // Not of this pattern: another prefix, a number written otherwise, no number.
    for (const char* other : {"TX001201", "TV1201", "TV", "TV00120a"})
        EXPECT_EQ(plan.indexOf(other), std::nullopt) << other;
}

TEST(SerialPlan, RefusesPatternsWithoutExactlyOneNumberField) {
    for (const char* bad : {"TV", "TV{}{}", "TV{:x}", "TV{name}", "TV{", "TV}"}) {
        std::string error;
        SerialPlan::fromPattern(bad, 1, error);
        EXPECT_NE(error, "") << bad;
    }
}

// A journal put back from an old copy, or missing beside a log: the start never hands out
// a serial the log shows; a --first below the journal does not lower it.
TEST(SerialJournal, StartNeverGoesBackOverTheLog) {
    test::TempDir dir;
    std::string error;
    const SerialPlan plan = SerialPlan::fromPattern("TV{:06}", 1201, error);
    const std::string log =
        dir.write("log", "{\"edid\":{\"serial\":\"TV001201\"}}\n{\"edid\":{\"serial\":\"TV0012\n")
            .string();
    const SerialJournal journal(journalFileFor(log));
    EXPECT_NE(serialStart(plan, journal, log, true).error.find("--first 1202"), std::string::npos);
    ASSERT_TRUE(journal.write(plan, 1300, error)) << error;
    EXPECT_EQ(serialStart(plan, journal, log, true).next, 1300u);
    EXPECT_EQ(serialStart(SerialPlan::fromPattern("TV{:06}", 1400, error), journal, log, true).next,
              1400u);
    EXPECT_NE(serialStart(SerialPlan::fromPattern("SN{:06}", 1, error), journal, log, false).error,
              "");  // another plan's journal
}

}  // namespace
}  // namespace tarvel::cli
