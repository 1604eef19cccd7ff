#include "link/result_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvel {
namespace {

struct Expected {
    UpdateResult value;
    const char* text;
    ResultOutcome outcome;
};

constexpr Expected kCases[] = {
    {1, "Open file fail !!", ResultOutcome::Failure},
    {2, "Model is not correspondence !!", ResultOutcome::Failure},
    {65281, "Could not find the projector !!", ResultOutcome::NoDisplay},
    {65282, "Update AP error!!", ResultOutcome::Failure},
    {65283, "AP update successful !!", ResultOutcome::Success},
    {65284, "Cound not detect the wand !!", ResultOutcome::Failure},
    {65285, "Cound not detect the AP!!", ResultOutcome::Failure},
    {65286, "AP has been updated, skip download", ResultOutcome::Success},
    {65287, "Wand has been updated, skip download", ResultOutcome::Success},
    {524291, "USB device is not ready !!", ResultOutcome::Failure},
    {532482, "Reading checksum error !!", ResultOutcome::Failure},
    {532485, "Flash start address error !!", ResultOutcome::Failure},
    {532486, "Flash end address error !!", ResultOutcome::Failure},
    {532491, "Flash device does not be supported !!", ResultOutcome::Failure},
    {532495, "Complete firmware download, please wait...", ResultOutcome::Success},
    // Outside the table.
    {0, "Error !!", ResultOutcome::Failure},
    {532496, "Error !!", ResultOutcome::Failure},
    {-1, "Error !!", ResultOutcome::Failure},
};

TEST(ResultCodes, EachCodeHasItsTextAndOutcome) {
    for (const Expected& e : kCases) {
        SCOPED_TRACE(e.value);
        const ResultInfo& info = lookupResult(e.value);
        EXPECT_EQ(info.statusText, e.text);
        EXPECT_EQ(info.outcome, e.outcome);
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
