// Every way the display or its line can misbehave, one row each: silence at each protocol
// step, NAK storms, corrupted answers, answers of the wrong length, garbage before an
// answer, slow answers on both sides of the timeouts, a display that goes silent in the
// middle of the download, and a line that disappears (the simulator killed) during
// discovery and during the update. Each row names the expected ending, a bound on the
// protocol time it may take, and leaves no thread running. Protocol time is what the engine
// waited for (its pauses, its reads up to their timeouts), so that a loaded machine, which
// stretches every compressed millisecond of its own lateness twenty times, does not count;
// a run that hangs is caught by a generous bound on the real time.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "tests/engine/display_rig.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

using nlohmann::json;

enum class Task { Discover, Update };

// Kills the simulator once the engine has written the n-th copy of a frame, or just
// before that copy goes out.
struct LineCut {
    enum When { AfterWrite, BeforeWrite };
    Bytes frame;
    std::size_t copies = 1;
    When when = AfterWrite;
};

struct FaultCase {
    FaultCase(const char* name, Task task, ImageKind kind, json scenario, int expected,
              double maxProtocolMs, std::optional<LineCut> cut = std::nullopt,
              std::uint8_t vcom = 0)
        : name(name),
          task(task),
          kind(kind),
          scenario(std::move(scenario)),
          expected(expected),
          maxProtocolMs(maxProtocolMs),
          cut(std::move(cut)),
          vcom(vcom) {}

    const char* name;
    Task task;
    ImageKind kind;
    json scenario;
    int expected;          // DiscoveryResult or UpdateResult
    double maxProtocolMs;  // the pauses and read waits, in uncompressed milliseconds
    std::optional<LineCut> cut;
    bool vcom;
};

json display(json faults = json::array(), json extra = json::object()) {
    json s{{"start", "on"}, {"eraseMs", 500}, {"faults", std::move(faults)}};
    s.update(extra);
    return s;
}
json fault(const char* frame, const char* action, json more = json::object()) {
    json f{{"frame", frame}, {"action", action}};
    f.update(more);
    return f;
}

std::string imageFor(ImageKind kind) {
    if (isEdid(kind)) return edidText(makeEdid(kind == DviEdid, "EDID-1", "SN1", true));
    if (isSubMicroFamily(kind)) return hexImage(0, patternBytes(300)) + hexEnd();
    return mainFirmwareHex(0, patternBytes(2 * 4096));
}

std::size_t threadCount() {
    // A runtime that starts a helper thread along with the first thread of the process
    // (ThreadSanitizer does) has done so before the first count.
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

// A port opener that stops the simulator process as soon as the engine has written the
// frame's n-th copy, before the write returns (or before that copy is written at all, so
// that its write finds the line gone): the engine goes on with its line gone,
// however late a watching thread would have been woken on a busy machine. It holds the
// pseudo-terminal's slave itself from the start, so that its number stays taken once the
// line is cut: the engine's reopens then find the line gone, rather than a display another
// test was just given under the same number.
class LineCuttingOpener final : public PortOpenerDecorator {
  public:
    LineCuttingOpener(PortOpener& inner, SimProcess& sim, LineCut cut)
        : PortOpenerDecorator(inner),
          sim_(sim),
          cut_(std::move(cut)),
          numberKept_(::open(sim.portPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~LineCuttingOpener() override {
        if (numberKept_ >= 0) ::close(numberKept_);
    }
    LineCuttingOpener(const LineCuttingOpener&) = delete;
    LineCuttingOpener& operator=(const LineCuttingOpener&) = delete;
    bool cutMade() const { return cutMade_; }

  private:
    class Port final : public PortDecorator {
      public:
        Port(std::unique_ptr<SerialPort> inner, LineCuttingOpener& owner)
            : PortDecorator(std::move(inner)), owner_(owner) {}
        std::size_t write(std::span<const std::uint8_t> bytes) override {
            owner_.sending(bytes, LineCut::BeforeWrite);
            const std::size_t n = inner_->write(bytes);
            owner_.sending(bytes, LineCut::AfterWrite);
            return n;
        }

      private:
        LineCuttingOpener& owner_;
    };

    std::unique_ptr<SerialPort> wrap(std::unique_ptr<SerialPort> opened, const std::string&,
                                     Clock&) override {
        return std::make_unique<Port>(std::move(opened), *this);
    }

    void sending(std::span<const std::uint8_t> bytes, LineCut::When when) {
        if (cutMade_ || when != cut_.when ||
            !std::equal(bytes.begin(), bytes.end(), cut_.frame.begin(), cut_.frame.end()))
            return;
        if (++copies_ < cut_.copies) return;
        sim_.stop();
        cutMade_ = true;
    }

    SimProcess& sim_;
    LineCut cut_;
    int numberKept_;
    std::size_t copies_ = 0;
    bool cutMade_ = false;
};

// A hang guard only: how much longer than its protocol bound a row may run in real time.
constexpr double kHangFactor = 4;
constexpr double kHangMarginMs = 5000;

class FaultMatrix : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultMatrix, EndsAsExpectedInBoundedTime) {
    const FaultCase& c = GetParam();
    const std::size_t threadsBefore = threadCount();
    {
        DisplayRig rig(c.scenario);
        ASSERT_TRUE(rig.started()) << rig.sim().startError();
        rig.useImage(c.kind, imageFor(c.kind));
        rig.session.vcomMode = c.vcom;
        if (c.task == Task::Update) {
            // Where discovery leaves a switched-on display, so that the fault hits the
            // update alone.
            rig.session.portName = "\\\\.\\COM5";
            rig.session.settings.baudIndex = 2;
            rig.session.longSyncAnswer = c.kind == MainFirmwareA ? 0 : 1;
        }
        std::optional<LineCuttingOpener> cutter;
        if (c.cut) cutter.emplace(rig.opener, rig.sim(), *c.cut);
        PortOpener& opener = cutter ? static_cast<PortOpener&>(*cutter) : rig.opener;

        const auto start = rig.clock.now();
        const int result = c.task == Task::Discover
                               ? Discovery(rig.session, opener, rig.tracedClock, rig.observer).run()
                               : runUpdate(rig.session, opener, rig.tracedClock, rig.observer);
        const std::chrono::duration<double, std::milli> wall = rig.clock.now() - start;
        const bool cutMade = cutter && cutter->cutMade();
        const double protocolMs = rig.protocolMsSince(start);

        EXPECT_EQ(result, c.expected);
        EXPECT_LE(protocolMs, c.maxProtocolMs);
        EXPECT_LE(wall.count(), c.maxProtocolMs * rig.clock.scale() * kHangFactor + kHangMarginMs)
            << "the run took far longer than its waits";
        if (c.cut) {
            EXPECT_TRUE(cutMade) << "the line was never cut";
        }
        const bool cutAtRestart = c.cut && c.cut->frame == loader::restart();
        if (c.task == Task::Update && result != ResultSuccess && isMainFirmware(c.kind) &&
            !cutAtRestart) {
            EXPECT_EQ(rig.countWrites(loader::restart()), 0u) << "a failed download restarted";
        }
        RecordProperty("protocol_ms", std::to_string(protocolMs));
        RecordProperty("wall_ms", std::to_string(wall.count()));
        // The frames of a failed row, or of every row with TARVEL_FAULT_TRACE set.
        if (HasFailure() || std::getenv("TARVEL_FAULT_TRACE")) rig.trace.writeText(std::cerr);
    }
    EXPECT_EQ(threadCount(), threadsBefore) << "a thread outlived the run";
}

constexpr auto D = Task::Discover;
constexpr auto U = Task::Update;
constexpr int kFound = DiscoveryFound;
constexpr int kNotFound = DiscoveryNotFound;
constexpr int kOk = ResultSuccess;
constexpr int kFailed = ResultUpdateFailed;
const json kOnce{{"times", 1}};
const json kFirst{{"index", 0}, {"times", 1}};

// clang-format off
const FaultCase kCases[] = {
    // Discovery.
    {"DiscoverySilentDisplay", D, MainFirmwareA, display({fault("*", "ignore")}), kNotFound, 9000},
    {"DiscoveryVcomSilentDisplay", D, MainFirmwareA, display({fault("*", "ignore")}), kNotFound,
     23000, std::nullopt, 1},
    {"DiscoveryNakStorm", D, MainFirmwareA, display({fault("*", "nak")}), kNotFound, 9000},
    {"DiscoveryRpoCorrupted", D, MainFirmwareA,
     display({fault("RPO", "corrupt", {{"byte", 3}}), fault("POW", "ignore")}), kNotFound, 6000},
    // Eight bytes without the answer's pattern count as no answer, on both passes.
    {"DiscoveryGarbageBeforePowerAnswer", D, MainFirmwareA,
     display({fault("RPO", "garbage", {{"bytes", "0000"}})}), kNotFound, 7000},
    {"DiscoveryModelNameSilent", D, MainFirmwareA, display({fault("MNA", "ignore")}), kFound, 9000},
    {"DiscoveryModelNameCorrupted", D, MainFirmwareA,
     display({fault("MNA", "corrupt", {{"byte", 1}})}), kFound, 7000},
    {"DiscoveryGarbageBeforeModelName", D, MainFirmwareA,
     display({fault("MNA", "garbage", {{"bytes", "FFFF"}, {"times", 1}})}), kFound, 7000},
    {"DiscoverySlowAnswersInTime", D, MainFirmwareA, display({}, {{"answerDelayMs", 300}}),
     kFound, 8000},
    {"DiscoveryAnswersAfterTheTimeout", D, MainFirmwareA, display({}, {{"answerDelayMs", 5000}}),
     kNotFound, 9000},
    {"DiscoveryLineCutAfterPowerQuery", D, MainFirmwareA, display({fault("RPO", "ignore")}),
     kNotFound, 7000, LineCut{makeControlQuery("RPO")}},

    // Main firmware: silence at each judged step.
    {"MainIspRecordSilent", U, MainFirmwareA, display({fault("isp-record", "ignore", kFirst)}),
     kOk, 24000},
    {"MainIspRecordSilentForGood", U, MainFirmwareA, display({fault("isp-record", "ignore")}),
     kFailed, 28000},
    {"MainEndOfIspSilent", U, MainFirmwareA, display({fault("end-of-isp", "ignore")}), kFailed,
     15000},
    {"MainEraseInfoSilent", U, MainFirmwareB, display({fault("erase-info", "ignore")}), kFailed,
     15000},
    {"MainEraseSilent", U, MainFirmwareA, display({fault("erase", "ignore")}), kFailed, 48000},
    {"MainFirstBlockSilent", U, MainFirmwareA, display({fault("firmware-block", "ignore", kFirst)}),
     kFailed, 19000},
    // The restart frame's answer is not judged, but the frame must go out on a line that
    // stays up: a display that never heard it waits in its loader.
    {"MainRestartSilent", U, MainFirmwareA, display({fault("restart", "ignore")}), kOk, 20000},
    {"MainLineCutBeforeTheRestartFrame", U, MainFirmwareA, display(), kFailed, 20000,
     LineCut{loader::restart(), 1, LineCut::BeforeWrite}},
    {"MainLineCutAtTheUnansweredRestartFrame", U, MainFirmwareA,
     display({fault("restart", "ignore")}), kFailed, 20000, LineCut{loader::restart()}},
    // NAK storms and corrupted or lengthened answers.
    {"MainBlockNakStorm", U, MainFirmwareA, display({fault("firmware-block", "nak")}), kFailed,
     17000},
    {"MainBlockNakTwiceThenAck", U, MainFirmwareA,
     display({fault("firmware-block", "nak", {{"index", 0}, {"times", 2}})}), kOk, 18000},
    {"MainIspRecordCorruptedOnce", U, MainFirmwareA,
     display({fault("isp-record", "corrupt", {{"index", 3}, {"times", 1}, {"byte", 2}})}), kOk,
     24000},
    {"MainBlockAnswerCorrupted", U, MainFirmwareA,
     display({fault("firmware-block", "corrupt", {{"index", 1}, {"times", 1}, {"byte", 1}})}),
     kFailed, 17000},
    {"MainEraseInfoAnswerTooLong", U, MainFirmwareB,
     display({fault("erase-info", "garbage", {{"bytes", "00"}})}), kFailed, 9000},
    {"MainEndOfIspAnswerTooLong", U, MainFirmwareA,
     display({fault("end-of-isp", "garbage", {{"bytes", "00"}})}), kFailed, 8000},
    {"MainGarbageBeforeIspAnswer", U, MainFirmwareA,
     display({fault("isp-record", "garbage", {{"index", 0}, {"times", 1}, {"bytes", "55"}})}), kOk,
     24000},
    // Slow answers on both sides of the timeouts, and a display that stops.
    {"MainSlowAnswersInTime", U, MainFirmwareA, display({}, {{"answerDelayMs", 1400}}), kOk,
     32000},
    {"MainBlockWrittenJustInTime", U, MainFirmwareA, display({}, {{"blockWriteMs", 1500}}), kOk,
     21000},
    {"MainBlockWrittenTooSlowly", U, MainFirmwareA, display({}, {{"blockWriteMs", 2600}}), kFailed,
     19000},
    {"MainEraseJustInTime", U, MainFirmwareA, display({}, {{"eraseMs", 26000}}), kOk, 43000},
    {"MainEraseTooSlow", U, MainFirmwareA, display({}, {{"eraseMs", 33000}}), kFailed, 48000},
    {"MainLateAnswersStillJudgeEachBlock", U, MainFirmwareA,
     display({fault("firmware-block", "nak", {{"index", 1}})}, {{"answerDelayMs", 1400}}),
     kFailed, 33000},
    {"MainDisplaySilentMidDownload", U, MainFirmwareA,
     display({}, {{"powerLossAfterFrames", 18}}), kFailed, 19000},
    {"MainLineCutDuringTheDownload", U, MainFirmwareA, display(), kFailed, 17000,
     LineCut{loader::erase()}},
    {"MainLineCutDuringTheIspImage", U, MainFirmwareB, display(), kFailed, 8000,
     LineCut{loader::sync()}},
    {"MainVcomFailureEnding", U, MainFirmwareA, display({fault("end-of-isp", "ignore")}), kFailed,
     37000, std::nullopt, 1},

    // Sub-micro and MCU board.
    {"SubMicroBlockSilent", U, SubMicroTqr, display({fault("sub-micro-block", "ignore")}), kFailed,
     14000},
    {"SubMicroBlockNakNineTimes", U, SubMicroTqm,
     display({fault("sub-micro-block", "nak", {{"index", 1}, {"times", 9}})}), kOk, 9000},
    {"SubMicroFlashWrittenInTime", U, SubMicroTqr, display({}, {{"flashWriteMs", 2500}}), kOk,
     11000},
    {"SubMicroFlashWrittenTooSlowly", U, SubMicroTqr, display({}, {{"flashWriteMs", 6000}}),
     kFailed, 12000},
    {"SubMicroWriteFlashSilent", U, McuBoard, display({fault("write-flash", "ignore")}), kFailed,
     7000},
    {"SubMicroWriteFlashCorrupted", U, SubMicroTqr,
     display({fault("write-flash", "corrupt", {{"byte", 2}})}), kFailed, 7000},
    {"SubMicroFinishSilent", U, SubMicroTqr, display({fault("finish-sub-micro", "ignore")}), kOk,
     10000},
    {"SubMicroLineCut", U, McuBoard, display(), kFailed, 7000,
     LineCut{makeControlSet("URT", 0)}},

    // EDID.
    {"EdidBlockSilent", U, VgaEdid, display({fault("vga-edid-block", "ignore")}), kFailed, 14000},
    {"EdidSecondBlockNakStorm", U, DviEdid,
     display({fault("dvi-edid-block", "nak", {{"index", 1}})}), kFailed, 7000},
    {"EdidGarbageBeforeAnswer", U, VgaEdid,
     display({fault("vga-edid-block", "garbage", {{"bytes", "AA"}, {"times", 1}})}), kOk, 7000},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvel::test
