// Scenario knobs that make the simulated display misbehave, and its mains switched off and
// on, driven directly (no line).
#include <gtest/gtest.h>

#include "base/hex_text.h"
#include "tests/sim/sim_frames.h"

namespace tarvel::sim::test {
namespace {

FrameFault fault(std::string frame, FaultAction action, std::optional<unsigned> index = {},
                 std::optional<unsigned> times = {}) {
    FrameFault f;
    f.frame = std::move(frame);
    f.action = action;
    f.index = index;
    f.times = times;
    return f;
}

Scenario withFaults(StartState start, std::vector<FrameFault> faults) {
    Scenario s = scenarioStarting(start);
    s.faults = std::move(faults);
    return s;
}

// "NAK the record at position 1 three times": the worker's three attempts fail, it goes
// back to the sync frame, and the count of accepted records restarts there.
TEST(DisplayFaults, IspRecordIsRefusedAtItsPositionAcrossASync) {
    Bench bench(withFaults(StartState::Loader, {fault("isp-record", FaultAction::Nak, 1, 4)}));
    Bytes a = ispRecord(0x0500), b = ispRecord(0x05F8);
    EXPECT_EQ(bench.send(a), ackBytes());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bench.send(b), nakBytes());
    bench.send(loader::sync());
    EXPECT_EQ(bench.send(a), ackBytes());
    EXPECT_EQ(bench.send(b), nakBytes());  // the fourth hit
    EXPECT_EQ(bench.send(b), ackBytes());
    EXPECT_EQ(bench.report().ispRecords, 3u);
}

TEST(DisplayFaults, FirmwareBlockIsIgnoredThenAccepted) {
    Bench bench(
        withFaults(StartState::Loader, {fault("firmware-block", FaultAction::Ignore, 0, 2)}));
    bench.send(loader::sync());
    bench.send(ispRecord(0x0500));
    bench.send(loader::endOfIsp());
    Bytes block = firmwareBlock(0x2000, pattern(32));
    EXPECT_TRUE(bench.send(block).empty());
    EXPECT_TRUE(bench.send(block).empty());
    EXPECT_EQ(bench.send(block), ackBytes());
    EXPECT_EQ(bench.report().flash, pattern(32));
}

// Without an index a fault hits every frame of its name, as long as its times last.
TEST(DisplayFaults, SilentFrameStaysSilentWhileItsTimesLast) {
    Bench bench(withFaults(StartState::PoweredOn, {fault("MNA", FaultAction::Ignore, {}, 2)}));
    EXPECT_TRUE(bench.send(makeControlQuery("MNA")).empty());
    EXPECT_TRUE(bench.send(makeControlQuery("MNA")).empty());
    EXPECT_TRUE(isModelNameAnswer(bench.send(makeControlQuery("MNA"))));
}

TEST(DisplayFaults, CorruptedAnswerHasOneByteFlipped) {
    FrameFault corrupt = fault("MNA", FaultAction::Corrupt);
    corrupt.byte = 1;
    corrupt.xorMask = 0x02;
    Bench bench(withFaults(StartState::PoweredOn, {corrupt}));
    Bytes answer = bench.send(makeControlQuery("MNA"));
    ASSERT_EQ(answer.size(), 20u);
    EXPECT_EQ(answer[1], 0x03);
    EXPECT_FALSE(isModelNameAnswer(answer));
}

TEST(DisplayFaults, GarbageGoesOutBeforeTheAnswer) {
    FrameFault garbage = fault("*", FaultAction::Garbage);
    garbage.garbage = {0xAA, 0x55};
    Bench bench(withFaults(StartState::Loader, {garbage}));
    EXPECT_EQ(bench.send(loader::check()), cat({{0xAA, 0x55}, ackBytes()}));
}

TEST(DisplayFaults, PowerLossSilencesTheDisplayAfterNFrames) {
    Scenario s = scenarioStarting(StartState::PoweredOn);
    s.powerLossAfterFrames = 2;
    Bench bench(s);
    EXPECT_FALSE(bench.send(makeControlQuery("RPO")).empty());
    EXPECT_FALSE(bench.send(makeControlQuery("MNA")).empty());
    EXPECT_TRUE(bench.send(makeControlQuery("RPO")).empty());
    EXPECT_EQ(bench.report().mode, "dead");

    s.powerLossAfterFrames = 0;
    Bench deadFromStart(s);
    EXPECT_TRUE(deadFromStart.send(makeControlQuery("RPO")).empty());
}

// Power lost during a flash write: the first ACK went out, the second never does.
TEST(DisplayFaults, PowerLossDropsAnswersStillToCome) {
    Scenario s = scenarioStarting(StartState::Loader);
    s.powerLossAfterFrames = 2;
    Bench bench(s);
    Bytes code = pattern(128);
    bench.send(
        makeBlockDownload(kSubMicroCode, 0, std::span<const std::uint8_t, 128>(code.data(), 128)));
    EXPECT_EQ(bench.send(makeWriteFlash(kWriteFlashSubMicro, 128, sum16(code))), ackBytes());
}

// Mains off, the display hears nothing, not even the power query, and an answer still to
// come never leaves; on again it is a display that just started, whatever it was doing,
// with the firmware it was given.
TEST(DisplayMains, OffIsSilentAndOnAgainStartsAfreshWithItsFlash) {
    Bench bench(scenarioStarting(StartState::PoweredOn));
    bench.send(makeControlSet("URT", 0));
    bench.send(loader::sync());
    bench.send(ispRecord(0x0500));
    bench.send(loader::endOfIsp());
    EXPECT_EQ(bench.send(firmwareBlock(0x2000, pattern(32))), ackBytes());
    Bytes code = pattern(128);
    bench.send(
        makeBlockDownload(kSubMicroCode, 0, std::span<const std::uint8_t, 128>(code.data(), 128)));
    bench.display.receive(makeWriteFlash(kWriteFlashSubMicro, 128, sum16(code)), ++bench.now, 0);
    bench.display.switchMainsOff(bench.now);  // before the write's answers are taken
    EXPECT_TRUE(bench.display.takeAnswers().empty());
    for (const Bytes& frame : {makeControlQuery("RPO"), makeControlQuery("POW"), loader::check()})
        EXPECT_TRUE(bench.send(frame).empty()) << hexText(frame, " ");
    EXPECT_EQ(bench.report().mode, "mains off");
    EXPECT_FALSE(bench.report().powered);

    bench.display.switchMainsOn(bench.now);
    EXPECT_EQ(bench.report().mode, "normal");
    EXPECT_TRUE(bench.send(loader::check()).empty()) << "still in its loader";
    EXPECT_EQ(bench.send(makeControlQuery("RPO")), (Bytes{7, 1, 0, 'R', 'P', 'O', 0, 8}));
    EXPECT_EQ(bench.report().flash, pattern(32));
    EXPECT_EQ(bench.report().subMicroCode, code);
    EXPECT_EQ(bench.report().mainsCycles, 1u);
}

// A frame half heard when the mains go off is lost with them. A display that lost its power
// mid-update comes back with its mains, and loses it again after as many frames: the
// scenario's power loss counts from each start.
TEST(DisplayMains, HalfAFrameIsLostAndPowerLossCountsFromEachStart) {
    Scenario s = scenarioStarting(StartState::PoweredOn);
    s.powerLossAfterFrames = 2;
    Bench bench(s);
    const Bytes rpo = makeControlQuery("RPO");
    EXPECT_FALSE(bench.send(rpo).empty());
    bench.display.receive(Bytes(rpo.begin(), rpo.begin() + 3), ++bench.now, 0);
    bench.display.switchMainsOff(bench.now);
    bench.display.switchMainsOn(bench.now);
    EXPECT_TRUE(bench.send(Bytes(rpo.begin() + 3, rpo.end())).empty());
    EXPECT_EQ(bench.send(makeControlQuery("POW")), (Bytes{7, 1, 0, 'P', 'O', 'W', 1, 8}));
    EXPECT_FALSE(bench.send(rpo).empty());
    EXPECT_TRUE(bench.send(rpo).empty());
    EXPECT_EQ(bench.report().mode, "dead");
}

TEST(DisplayFaults, AnswerDelayPostponesEveryAnswer) {
    Scenario s = scenarioStarting(StartState::PoweredOn);
    s.answerDelayMs = 250;
    Bench bench(s);
    double sent = bench.now + 1;
    bench.send(makeControlQuery("RPO"));
    ASSERT_EQ(bench.last.size(), 1u);
    EXPECT_DOUBLE_EQ(bench.last[0].dueMs, sent + 250);
}

}  // namespace
}  // namespace tarvel::sim::test
