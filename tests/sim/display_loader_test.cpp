// The simulated display's loader and ISP code, driven directly (no line).
#include <gtest/gtest.h>

#include "base/hex_text.h"
#include "tests/sim/sim_frames.h"

namespace tarvel::sim::test {
namespace {

// A display in its loader with the ISP code downloaded and started.
Bench ispRunning(Scenario s = scenarioStarting(StartState::Loader)) {
    Bench bench(std::move(s));
    bench.send(loader::sync());
    bench.send(loader::stay());
    bench.send(ispRecord(0x0500));
    bench.send(loader::endOfIsp());
    return bench;
}

TEST(DisplayLoader, ResidentLoaderAnswersItsFrames) {
    Bench bench(scenarioStarting(StartState::Loader));
    for (const Bytes& frame :
         {loader::check(), loader::identify(), loader::sync(), loader::stay(), ispRecord(0x0500),
          makeLoaderFrame(0x13, Bytes{0x05, 0x00, 1, 2}), loader::endOfIsp()}) {
        EXPECT_EQ(bench.send(frame), ackBytes()) << hexText(frame, " ");
    }
    EXPECT_EQ(bench.report().mode, "isp");
    EXPECT_EQ(bench.report().ispRecords, 2u);
}

// Erase, flash information and firmware blocks need the ISP code running; the resident
// loader does not answer them at all.
TEST(DisplayLoader, FlashCommandsBeforeTheIspCodeGetNoAnswer) {
    Bench bench(scenarioStarting(StartState::Loader));
    EXPECT_TRUE(bench.send(loader::endOfIsp()).empty());  // nothing loaded to start
    EXPECT_TRUE(bench.send(loader::eraseInfo()).empty());
    EXPECT_TRUE(bench.send(loader::erase()).empty());
    EXPECT_TRUE(bench.send(firmwareBlock(0x1000, pattern(16))).empty());
    for (const HeardFrame& h : bench.heard()) EXPECT_FALSE(h.note.empty()) << h.name;
}

TEST(DisplayLoader, EraseInfoAnswerIsFiveBytesThatSumToZero) {
    Bench bench = ispRunning();
    Bytes answer = bench.send(loader::eraseInfo());
    EXPECT_TRUE(isEraseInfoAnswer(answer));
    EXPECT_EQ(zeroSum(answer), 0);
}

// The ACK comes when the erase ends; frames meanwhile are heard but not acted on.
TEST(DisplayLoader, EraseIsAcknowledgedWhenItEnds) {
    Scenario s = scenarioStarting(StartState::Loader);
    s.eraseMs = 3000;
    Bench bench = ispRunning(s);
    double sent = bench.now + 1;
    EXPECT_EQ(bench.send(loader::erase()), ackBytes());
    EXPECT_DOUBLE_EQ(bench.last.front().dueMs, sent + 3000);
    EXPECT_TRUE(bench.send(firmwareBlock(0, pattern(4))).empty());
    bench.wait(3000);
    EXPECT_EQ(bench.send(firmwareBlock(0, pattern(4))), ackBytes());
}

TEST(DisplayLoader, FirmwareBlocksLandInFlashAtTheirAddress) {
    Bench bench = ispRunning();
    bench.send(loader::erase());
    bench.wait(5000);
    Bytes first = pattern(32, 1), second = pattern(16, 9), third = pattern(8, 3);
    EXPECT_EQ(bench.send(firmwareBlock(0x00011000, first)), ackBytes());
    EXPECT_EQ(bench.send(firmwareBlock(0x00011040, second)), ackBytes());  // 32-byte gap
    EXPECT_EQ(bench.send(firmwareBlock(0x00020000, third)), ackBytes());   // new upper address
    DisplayReport r = bench.report();
    ASSERT_EQ(r.flashBase, 0x00011000u);
    ASSERT_EQ(r.flash.size(), 0x20000u + 8 - 0x11000);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), r.flash.begin()));
    EXPECT_EQ(r.flash[32], 0xFF);
    EXPECT_TRUE(std::equal(second.begin(), second.end(), r.flash.begin() + 0x40));
    EXPECT_TRUE(std::equal(third.begin(), third.end(), r.flash.end() - 8));
    EXPECT_EQ(r.upperAddresses, (std::vector<std::uint16_t>{0x0001, 0x0002}));
    EXPECT_EQ(r.firmwareBlocks, 3u);
}

TEST(DisplayLoader, DamagedFramesGetNakAndChangeNothing) {
    Bench bench = ispRunning();
    Bytes brokenSum = loader::check();
    brokenSum.back() ^= 0x01;
    EXPECT_EQ(bench.send(brokenSum), nakBytes());
    EXPECT_EQ(bench.send(firmwareBlock(0x1000, pattern(64), true)), nakBytes());
    EXPECT_TRUE(bench.report().flash.empty());
    Bytes crcHighWordSet = firmwareBlock(0x1000, pattern(64));
    crcHighWordSet[11 + 64] = 0x01;
    EXPECT_EQ(bench.send(crcHighWordSet), nakBytes());
    EXPECT_EQ(bench.report().naks, 3u);
}

// A block header announcing 0 or more than 4096 bytes cannot be framed: NAK, and the rest
// of it is dropped until the line pauses.
TEST(DisplayLoader, ImpossibleBlockLengthIsRefusedAndSkipped) {
    Bench bench = ispRunning();
    Bytes tooLong = firmwareBlock(0x1000, pattern(16));
    tooLong[9] = 0x10;
    tooLong[10] = 0x01;  // N = 4097
    EXPECT_EQ(bench.send(tooLong), nakBytes());
    EXPECT_TRUE(bench.send(loader::check()).empty());  // still inside the dropped frame
    bench.wait(200);
    EXPECT_EQ(bench.send(loader::check()), ackBytes());
}

// The sub-micro path: 128-byte blocks, then the write announcing count and sum.
TEST(DisplayLoader, SubMicroCodeIsWrittenWhenCountAndSumMatch) {
    Scenario s = scenarioStarting(StartState::Loader);
    s.flashWriteMs = 700;
    Bench bench(s);
    Bytes code = pattern(384);
    for (std::uint16_t off = 0; off < code.size(); off += 128) {
        std::span<const std::uint8_t, 128> block(code.data() + off, 128);
        EXPECT_EQ(bench.send(makeBlockDownload(kSubMicroCode, off, block)), ackBytes());
    }
    double sent = bench.now + 1;
    EXPECT_EQ(bench.send(makeWriteFlash(kWriteFlashMcu, 384, sum16(code))),
              cat({ackBytes(), ackBytes()}));
    ASSERT_EQ(bench.last.size(), 2u);
    EXPECT_DOUBLE_EQ(bench.last[1].dueMs, sent + 700);
    DisplayReport r = bench.report();
    EXPECT_EQ(r.subMicroCode, code);
    EXPECT_EQ(r.writeFlashCommand, kWriteFlashMcu);
}

TEST(DisplayLoader, WriteFlashThatDisagreesWithTheDownloadGetsNak) {
    Bytes code = pattern(256);
    struct Case {
        std::uint16_t count;
        std::uint16_t sum;
    };
    for (Case c : {Case{128, sum16(code)}, Case{384, sum16(code)},
                   Case{256, static_cast<std::uint16_t>(sum16(code) + 1)}}) {
        Bench bench(scenarioStarting(StartState::Loader));
        for (std::uint16_t off = 0; off < 256; off += 128)
            bench.send(makeBlockDownload(
                kSubMicroCode, off, std::span<const std::uint8_t, 128>(code.data() + off, 128)));
        EXPECT_EQ(bench.send(makeWriteFlash(kWriteFlashSubMicro, c.count, c.sum)), nakBytes())
            << c.count << " " << c.sum;
        EXPECT_EQ(bench.report().writeFlashCommand, 0);
    }
}

TEST(DisplayLoader, EdidBlocksFillTheEdidBuffer) {
    Bench bench(scenarioStarting(StartState::Loader));
    Bytes edid = pattern(256, 0x40);
    for (std::uint16_t off : {0, 128})
        EXPECT_EQ(
            bench.send(makeBlockDownload(
                kDviEdidBlock, off, std::span<const std::uint8_t, 128>(edid.data() + off, 128))),
            ackBytes());
    std::array<std::uint8_t, 128> beyond{};
    EXPECT_EQ(bench.send(makeBlockDownload(kDviEdidBlock, 256, beyond)), nakBytes());
    DisplayReport r = bench.report();
    EXPECT_EQ(r.edid, edid);
    EXPECT_EQ(r.edidSubCommand, kDviEdidBlock);
}

// 0x20 with 1 (and 0xFC 0x03 after a sub-micro update) restart the display: it is deaf
// for the restart time, then back in normal mode and switched on.
TEST(DisplayLoader, RestartReturnsToNormalModePoweredOn) {
    for (const Bytes& restart : {loader::restart(), loader::finishSubMicro()}) {
        Scenario s = scenarioStarting(StartState::Loader);
        s.restartMs = 400;
        Bench bench = ispRunning(s);
        EXPECT_EQ(bench.send(restart), ackBytes());
        EXPECT_TRUE(bench.send(makeControlQuery("RPO")).empty());
        EXPECT_EQ(bench.report().mode, "restarting");
        bench.wait(400);
        EXPECT_EQ(bench.send(makeControlQuery("RPO")), (Bytes{7, 1, 0, 'R', 'P', 'O', 0, 8}));
        DisplayReport r = bench.report();
        EXPECT_EQ(r.mode, "normal");
        EXPECT_EQ(r.restarts, 1u);
    }
}

// A frame cut off by a pause is dropped as noise; the next whole frame is answered.
TEST(DisplayLoader, FrameInterruptedByAPauseIsDropped) {
    Bench bench(scenarioStarting(StartState::Loader));
    Bytes check = loader::check();
    EXPECT_TRUE(bench.send(Bytes(check.begin(), check.begin() + 2)).empty());
    bench.wait(150);
    EXPECT_EQ(bench.send(check), ackBytes());
    auto heard = bench.heard();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].name, "noise");
    EXPECT_EQ(heard[0].note, "incomplete");
    EXPECT_EQ(heard[1].name, "check");
}

}  // namespace
}  // namespace tarvel::sim::test
