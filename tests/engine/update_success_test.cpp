// A whole update of every image kind against the simulated display: discovery, then
// the worker, then what the display holds compared with the image.
#include <gtest/gtest.h>

#include "tests/engine/display_rig.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

const std::vector<std::string> kMainStatuses{"Initial...", "Download ISP code...", "Erase flash...",
                                             "Download firmware code...", "Resset system..."};
const std::vector<std::string> kSubMicroStatuses{"Initial...", "Download ISP ...",
                                                 "Write flash ..."};
const std::vector<std::string> kEdidStatuses{"Initial...", "Download EDID ..."};

// 10 KiB from 0x0000F800: crosses a 4 KiB window and a change of the upper address.
constexpr std::uint32_t kMainBase = 0x0000F800;

class MainFirmwareUpdate : public ::testing::TestWithParam<ImageKind> {};

TEST_P(MainFirmwareUpdate, FlashHoldsTheImage) {
    DisplayRig rig({{"start", "on"}, {"eraseMs", 1000}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    const auto bytes = patternBytes(10 * 1024, GetParam());
    rig.useImage(GetParam(), mainFirmwareHex(kMainBase, bytes));

    EXPECT_EQ(rig.discoverAndUpdate(), ResultSuccess);
    EXPECT_EQ(rig.observer.statuses, kMainStatuses);
    EXPECT_EQ(rig.observer.maximum, 100);
    // Seven plain steps, then at most one step per block towards the file position.
    EXPECT_EQ(rig.observer.position, 10);
    rig.sim().stop();
    EXPECT_EQ(rig.sim().summary()["flash"]["base"], kMainBase);
    EXPECT_EQ(rig.sim().flashDump(), bytes);
    // The extra erase-information step belongs to the second kind only.
    EXPECT_EQ(rig.countWrites(loader::eraseInfo()), GetParam() == MainFirmwareB ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MainFirmwareUpdate,
                         ::testing::Values(MainFirmwareA, MainFirmwareB));

struct SubMicroCase {
    ImageKind kind;
    std::size_t size;
    std::uint8_t writeFlashCommand;
};

class SubMicroUpdate : public ::testing::TestWithParam<SubMicroCase> {};

TEST_P(SubMicroUpdate, CodeArrivesInWholeBlocks) {
    const SubMicroCase c = GetParam();
    DisplayRig rig;
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    const auto bytes = patternBytes(c.size, c.kind);
    rig.useImage(c.kind, hexImage(0, bytes) + hexEnd(), "TQR Series");

    EXPECT_EQ(rig.discoverAndUpdate(), ResultSuccess);
    EXPECT_EQ(rig.observer.statuses, kSubMicroStatuses);
    const auto expected = paddedToBlocks(bytes);
    const auto blocks = expected.size() / 128;
    std::size_t blockFrames = 0;
    for (const Bytes& w : rig.writes()) blockFrames += w.size() == 134 && w[2] == 0x02;
    EXPECT_EQ(blockFrames, blocks);
    unsigned sum = 0;
    for (std::uint8_t b : expected) sum += b;
    EXPECT_EQ(rig.countWrites(makeWriteFlash(c.writeFlashCommand,
                                             static_cast<std::uint16_t>(expected.size()),
                                             static_cast<std::uint16_t>(sum))),
              1u);
    EXPECT_EQ(rig.countWrites(loader::finishSubMicro()), c.kind == McuBoard ? 0u : 1u);
    rig.sim().stop();
    auto summary = rig.sim().summary();
    EXPECT_EQ(summary["subMicro"]["hex"].get<std::string>(), hexText(expected, " "));
    EXPECT_EQ(summary["subMicro"]["writeFlashCommand"], c.writeFlashCommand);
}

// 300 bytes: three blocks, 384 announced, and a flash-write poll limit of 0.
INSTANTIATE_TEST_SUITE_P(Kinds, SubMicroUpdate,
                         ::testing::Values(SubMicroCase{SubMicroTqr, 300, 0x01},
                                           SubMicroCase{SubMicroTqm, 5000, 0x01},
                                           SubMicroCase{McuBoard, 2100, 0x04}));

struct EdidCase {
    ImageKind kind;
    bool withExtension;
    std::uint8_t subCommand;
};

class EdidUpdate : public ::testing::TestWithParam<EdidCase> {};

TEST_P(EdidUpdate, DisplayGetsTheStampedEdid) {
    const EdidCase c = GetParam();
    DisplayRig rig;
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    const auto edid = makeEdid(c.kind == DviEdid, "TVL-5500", "FILESERIAL01", c.withExtension);
    rig.useImage(c.kind, edidText(edid), "TVL-5500");
    rig.session.edidYearIndex = 3;
    rig.session.edidWeek = 45;
    rig.session.edidSerialText = "SN-20-CHARACTERS-LONG";

    EXPECT_EQ(rig.discoverAndUpdate(), ResultSuccess);
    EXPECT_EQ(rig.observer.statuses, kEdidStatuses);
    auto expected = stampedEdid(edid, 3, 45, "SN-20-CHARACT");
    expected.resize(c.withExtension ? 256 : 128);
    rig.sim().stop();
    auto summary = rig.sim().summary();
    EXPECT_EQ(summary["edid"]["hex"].get<std::string>(), hexText(expected, " "));
    EXPECT_EQ(summary["edid"]["subCommand"], c.subCommand);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EdidUpdate,
                         ::testing::Values(EdidCase{VgaEdid, false, 0x10},
                                           EdidCase{DviEdid, true, 0x11}));

}  // namespace
}  // namespace tarvel::test

namespace tarvel::test {
namespace {

struct TimeoutCase {
    ImageKind kind;
    bool vcom;
    std::vector<std::uint32_t> readTotalConstants;  // as set, in order
};

class UpdateReadTimeouts : public ::testing::TestWithParam<TimeoutCase> {};

// Each phase of the main sequence waits for its answers as long as the display needs:
// the two opens, the ISP code, the erase (not for the second kind) and the blocks; the
// sub-micro sequence's flash-write wait and finishing frame.
TEST_P(UpdateReadTimeouts, FollowThePhases) {
    const TimeoutCase& c = GetParam();
    DisplayRig rig({{"start", "on"}, {"eraseMs", 500}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.useImage(c.kind, mainFirmwareHex(0, patternBytes(1024)));
    ASSERT_EQ(rig.discover(), DiscoveryFound);
    rig.session.vcomMode = c.vcom;
    const std::size_t before = rig.trace.events().size();
    EXPECT_EQ(rig.update(), ResultSuccess);
    std::vector<std::uint32_t> set;
    auto events = rig.trace.events();
    for (std::size_t i = before; i < events.size(); ++i)
        if (events[i].kind == TraceEvent::Kind::Timeouts)
            set.push_back(events[i].timeouts.readTotalConstant);
    EXPECT_EQ(set, c.readTotalConstants);
}

INSTANTIATE_TEST_SUITE_P(
    Phases, UpdateReadTimeouts,
    ::testing::Values(TimeoutCase{MainFirmwareA, false, {500, 500, 5000, 24000, 2000}},
                      TimeoutCase{MainFirmwareA, true, {10000, 10000, 20000, 24000, 40000}},
                      TimeoutCase{MainFirmwareB, false, {500, 500, 5000, 2000}},
                      TimeoutCase{MainFirmwareB, true, {10000, 10000, 20000, 40000}},
                      // Immediate reads while the flash is written, then 1000 ms.
                      TimeoutCase{SubMicroTqr, false, {500, 500, 0, 1000}},
                      TimeoutCase{McuBoard, true, {10000, 10000, 0}}));

}  // namespace
}  // namespace tarvel::test

namespace tarvel::test {
namespace {

struct PausesCase {
    ImageKind kind;
    bool vcom;
    std::uint8_t baudIndex;
};

class ScheduledPauses : public ::testing::TestWithParam<PausesCase> {};

// What a progress display is told to expect is what the sequence does: every pause the
// engine asks for after discovery, added up, for each sequence, link and rate.
TEST_P(ScheduledPauses, AreThePausesTheUpdateTakes) {
    const PausesCase& c = GetParam();
    // A display that writes sub-micro code at the pace its loader is polled for.
    constexpr std::size_t kSubMicroSize = 5000;
    DisplayRig rig(
        {{"start", "on"}, {"eraseMs", 500}, {"flashWriteMs", kSubMicroSize * 1000 / 1038}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    if (isEdid(c.kind))
        rig.useImage(c.kind, edidText(makeEdid(c.kind == DviEdid, "TVL-5500", "S", false)),
                     "TVL-5500");
    else if (isSubMicroFamily(c.kind))
        rig.useImage(c.kind, hexImage(0, patternBytes(kSubMicroSize)) + hexEnd(), "TQR Series");
    else
        rig.useImage(c.kind, mainFirmwareHex(0, patternBytes(1024)));
    rig.session.settings.baudIndex = c.baudIndex;
    ASSERT_EQ(rig.discover(), DiscoveryFound);
    rig.session.vcomMode = c.vcom;
    DownloadsOutcome built = buildDownloads(rig.session);
    ASSERT_TRUE(built.ok()) << built.reason;

    const auto from = rig.clock.now();
    EXPECT_EQ(rig.update(), ResultSuccess);
    const double taken = rig.pausesAskedMs(from, rig.clock.now());
    const auto scheduled = double(scheduledPauses(rig.session, built.downloads).count());
    // Polled, the end of the flash write is seen within a poll or two of when it came; the
    // display writes in real time while every poll's read also takes real time, so a busy
    // machine needs fewer polls to see the same write end.
    const double pollSlack =
        isSubMicroFamily(c.kind) ? 400 + 0.25 * kSubMicroSize * 1000 / 1038 : 0;
    EXPECT_NEAR(taken, scheduled, pollSlack);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ScheduledPauses,
    ::testing::Values(PausesCase{MainFirmwareA, false, 0}, PausesCase{MainFirmwareA, true, 2},
                      PausesCase{MainFirmwareB, false, 2}, PausesCase{SubMicroTqr, false, 1},
                      PausesCase{McuBoard, true, 0}, PausesCase{VgaEdid, true, 3},
                      PausesCase{DviEdid, false, 0}));

}  // namespace
}  // namespace tarvel::test
