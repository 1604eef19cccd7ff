#include "link/result_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvel {
namespace {

struct Expected {
    UpdateResult value;
    const char* text;
    ResultOutcome outcome;
    std::uint8_t pageCommand;
};

constexpr Expected kCases[] = {
    {1, "Open file fail !!", ResultOutcome::Failure, 6},
    {2, "Model is not correspondence !!", ResultOutcome::Failure, 6},
    {65281, "Could not find the projector !!", ResultOutcome::NoDisplay, 4},
    {65282, "Update AP error!!", ResultOutcome::Failure, 6},
    {65283, "AP update successful !!", ResultOutcome::Success, 1},
    {65284, "Cound not detect the wand !!", ResultOutcome::Failure, 6},
    {65285, "Cound not detect the AP!!", ResultOutcome::Failure, 6},
    {65286, "AP has been updated, skip download", ResultOutcome::Success, 1},
    {65287, "Wand has been updated, skip download", ResultOutcome::Success, 1},
    {524291, "USB device is not ready !!", ResultOutcome::Failure, 6},
    {532482, "Reading checksum error !!", ResultOutcome::Failure, 6},
    {532485, "Flash start address error !!", ResultOutcome::Failure, 6},
    {532486, "Flash end address error !!", ResultOutcome::Failure, 6},
    {532491, "Flash device does not be supported !!", ResultOutcome::Failure, 6},
    {532495, "Complete firmware download, please wait...", ResultOutcome::Success, 1},
    // Outside the table.
    {0, "Error !!", ResultOutcome::Failure, 6},
    {532496, "Error !!", ResultOutcome::Failure, 6},
    {-1, "Error !!", ResultOutcome::Failure, 6},
};

TEST(ResultCodes, EachCodeHasItsTextOutcomeAndPage) {
    for (const Expected& e : kCases) {
        SCOPED_TRACE(e.value);
        const ResultInfo& info = lookupResult(e.value);
        EXPECT_EQ(info.statusText, e.text);
        EXPECT_EQ(info.outcome, e.outcome);
        EXPECT_EQ(pageCommandFor(info.outcome), e.pageCommand);
    }
}

TEST(ResultCodes, TableIsCompleteAndUnique) {
    std::set<UpdateResult> values;
    for (const ResultInfo& info : resultTable()) {
        EXPECT_TRUE(values.insert(info.value).second) << info.value;
        EXPECT_EQ(lookupResult(info.value).name, info.name);
    }
    EXPECT_EQ(values.size(), 15u);
    EXPECT_EQ(ResultSuccess, 532495);
    EXPECT_EQ(ResultUpdateFailed, 65282);
    EXPECT_EQ(ResultOpenFileFailed, 1);
    EXPECT_EQ(ResultNotFound, 65281);
}

}  // namespace
}  // namespace tarvel
