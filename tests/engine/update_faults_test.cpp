// How the update ends when the display misbehaves or the image file does.
#include <gtest/gtest.h>

#include <filesystem>

#include "link/isp_images.h"
#include "tests/engine/display_rig.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

// Three 4 KiB blocks of main firmware.
constexpr std::size_t kImageSize = 3 * 4096;

nlohmann::json withFaults(nlohmann::json faults) {
    return {{"start", "on"}, {"eraseMs", 500}, {"faults", std::move(faults)}};
}

// The MainFirmwareA image goes with the second ISP image.
std::size_t firstIspRecordWrites(const DisplayRig& rig) {
    auto isp = IspImageB();
    auto first = isp.first(isp[0]);
    return rig.countWrites(Bytes(first.begin(), first.end()));
}

std::size_t firmwareBlockWrites(const DisplayRig& rig) {
    std::size_t n = 0;
    for (const Bytes& w : rig.writes()) n += w.size() > 15 && w[0] == 0x03 && w[1] == 0x10;
    return n;
}

class UpdateFaults : public ::testing::Test {
  protected:
    void start(const nlohmann::json& scenario) {
        rig = std::make_unique<DisplayRig>(scenario);
        ASSERT_TRUE(rig->started()) << rig->sim().startError();
        rig->useImage(MainFirmwareA, mainFirmwareHex(0, patternBytes(kImageSize)));
        ASSERT_EQ(rig->discover(), DiscoveryFound);
    }
    std::unique_ptr<DisplayRig> rig;
};

TEST_F(UpdateFaults, IspRecordRefusedThreeTimesRestartsAtTheSyncFrame) {
    start(withFaults({{{"frame", "isp-record"}, {"action", "nak"}, {"index", 2}, {"times", 3}}}));
    EXPECT_EQ(rig->update(), ResultSuccess);
    EXPECT_EQ(rig->countWrites(loader::sync()), 2u);
    EXPECT_EQ(firstIspRecordWrites(*rig), 2u);  // the whole ISP image went again
}

TEST_F(UpdateFaults, RestartsAfterRefusedIspRecordsAreLimited) {
    start(withFaults({{{"frame", "isp-record"}, {"action", "nak"}, {"index", 0}}}));
    EXPECT_EQ(rig->update(), ResultUpdateFailed);
    EXPECT_EQ(rig->countWrites(loader::sync()), 1u + kMaxIspRestarts);
    EXPECT_EQ(rig->countWrites(loader::erase()), 0u);
}

TEST_F(UpdateFaults, SilentIspRecordFailsAfterThreeAttempts) {
    start(withFaults({{{"frame", "isp-record"}, {"action", "ignore"}, {"index", 0}}}));
    EXPECT_EQ(rig->update(), ResultUpdateFailed);
    EXPECT_EQ(rig->countWrites(loader::sync()), 1u);
    EXPECT_EQ(firstIspRecordWrites(*rig), 3u);
    EXPECT_EQ(rig->countWrites(loader::erase()), 0u);
}

TEST_F(UpdateFaults, NakRaisesTheBlockAllowanceForTheRestOfTheDownload) {
    start(withFaults(
        {{{"frame", "firmware-block"}, {"action", "nak"}, {"index", 0}, {"times", 1}},
         {{"frame", "firmware-block"}, {"action", "ignore"}, {"index", 2}, {"times", 1}}}));
    EXPECT_EQ(rig->update(), ResultSuccess);
    EXPECT_EQ(firmwareBlockWrites(*rig), 5u);  // block 0 twice, block 1 once, block 2 twice
    rig->sim().stop();
    EXPECT_EQ(rig->sim().flashDump(), patternBytes(kImageSize));
}

TEST_F(UpdateFaults, SilentBlockWithAllowanceOneFailsAtOnce) {
    start(withFaults(
        {{{"frame", "firmware-block"}, {"action", "ignore"}, {"index", 1}, {"times", 1}}}));
    EXPECT_EQ(rig->update(), ResultUpdateFailed);
    EXPECT_EQ(firmwareBlockWrites(*rig), 2u);
    EXPECT_EQ(rig->countWrites(loader::restart()), 0u);
}

TEST_F(UpdateFaults, PowerLossDuringTheDownloadFails) {
    // The display hears RPO, MNA, URT, sync, stay, 12 ISP records, end of ISP, erase and
    // one block (the loader check goes out at a speed its control side does not hear).
    start({{"start", "on"}, {"eraseMs", 500}, {"powerLossAfterFrames", 20}});
    EXPECT_EQ(rig->update(), ResultUpdateFailed);
    EXPECT_EQ(rig->countWrites(loader::restart()), 0u);
    rig->sim().stop();
    auto blocks = rig->sim().summary()["counts"]["firmwareBlocks"].get<unsigned>();
    EXPECT_EQ(blocks, 1u);
}

TEST_F(UpdateFaults, VcomFailureEndingTellsTheNetworkSideToReturn) {
    start(withFaults({{{"frame", "end-of-isp"}, {"action", "ignore"}}}));
    rig->session.vcomMode = true;
    EXPECT_EQ(rig->update(), ResultUpdateFailed);
    const Bytes rtp{0x07, 0x00, 0x02, 0x52, 0x54, 0x50, 0x01, 0x08};
    ASSERT_FALSE(rig->writes().empty());
    EXPECT_EQ(rig->writes().back(), rtp);
}

struct BadFileCase {
    const char* name;
    ImageKind kind;
    std::string content;  // empty: no file at all
    UpdateResult result;
};

std::string withBrokenRecord(std::string hex) {
    return hex + hexRecord({0, 0x0400, {1, 2, 3}, true}) + hexEnd();
}

class UpdatePrecheck : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(UpdatePrecheck, RefusesBeforeOpeningThePort) {
    const BadFileCase& c = GetParam();
    DisplayRig rig;
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.useImage(c.kind, c.content);
    if (c.content.empty()) std::filesystem::remove(rig.imagePath());
    EXPECT_EQ(rig.update(), c.result);
    EXPECT_FALSE(rig.anyPortOpened());
    EXPECT_EQ(rig.observer.statuses, std::vector<std::string>{"Initial..."});
}

const auto kData = patternBytes(600);

INSTANTIATE_TEST_SUITE_P(
    Files, UpdatePrecheck,
    ::testing::Values(
        BadFileCase{"MainWithoutEndRecord", MainFirmwareA, hexImage(0, kData), ResultUpdateFailed},
        BadFileCase{"MainWithBrokenRecord", MainFirmwareB, withBrokenRecord(hexImage(0, kData)),
                    ResultUpdateFailed},
        BadFileCase{"MainMissing", MainFirmwareA, "", ResultOpenFileFailed},
        BadFileCase{"MainWithoutData", MainFirmwareA, hexExtendedLinear(1) + hexEnd(),
                    ResultOpenFileFailed},
        BadFileCase{"SubMicroBeyond32K", SubMicroTqr, hexImage(0x7FF0, kData) + hexEnd(),
                    ResultOpenFileFailed},
        BadFileCase{"SubMicroWithBrokenRecord", McuBoard, withBrokenRecord(hexImage(0, kData)),
                    ResultOpenFileFailed},
        BadFileCase{"EdidTooShort", VgaEdid, "00 FF FF FF FF FF FF 00\n", ResultOpenFileFailed}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvel::test
