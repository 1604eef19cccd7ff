// The engine's side of whole exchanges with the simulated display, step by step: every
// open with its line and timeouts, purge, frame, read size, pause, status text and
// progress position, in the order they happen, compared with the display's protocol
// written out independently of the engine.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "link/isp_images.h"
#include "tests/engine/display_rig.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

using Lines = std::vector<std::string>;

// Long frames are named by their length and head, which holds their command and offset.
std::string describeWrite(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kHead = 11;
    if (bytes.size() <= 16) return "write " + hexText(bytes, " ");
    return "write " + std::to_string(bytes.size()) + " bytes " + hexText(bytes.first(kHead), " ");
}

std::string describeTimeouts(const SerialTimeouts& t) {
    std::ostringstream out;
    out << "timeouts " << t.readInterval << ' ' << t.readTotalMultiplier << ' '
        << t.readTotalConstant << ' ' << t.writeTotalMultiplier << ' ' << t.writeTotalConstant;
    return out.str();
}

// Pauses, status texts and progress positions, each placed after the port events that
// came before it.
class Journal {
  public:
    explicit Journal(const TraceLog& trace) : trace_(trace) {}
    void note(std::string line) {
        std::lock_guard lock(mutex_);
        notes_.emplace_back(trace_.events().size(), std::move(line));
    }
    Lines lines() const {
        std::lock_guard lock(mutex_);
        auto events = trace_.events();
        Lines out;
        std::size_t next = 0;
        for (std::size_t i = 0; i <= events.size(); ++i) {
            for (; next < notes_.size() && notes_[next].first == i; ++next)
                out.push_back(notes_[next].second);
            if (i < events.size()) out.push_back(describe(events[i]));
        }
        return out;
    }

  private:
    static std::string describe(const TraceEvent& e) {
        using Kind = TraceEvent::Kind;
        switch (e.kind) {
            case Kind::Open:
                return "open " + e.portName;
            case Kind::OpenFailed:
                return "open-failed " + e.portName;
            case Kind::Close:
                return "close";
            case Kind::Write:
                return describeWrite(e.bytes);
            case Kind::Read:
                return "read " + std::to_string(e.requested);
            case Kind::Purge:
                return "purge";
            case Kind::Timeouts:
                return describeTimeouts(e.timeouts);
            case Kind::Line:
                return "line " + std::to_string(e.baud);
            case Kind::Pause:
                return "pause " + std::to_string(e.pause.count());
        }
        return "?";
    }

    const TraceLog& trace_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::size_t, std::string>> notes_;
};

class JournalClock final : public Clock {
  public:
    JournalClock(Clock& inner, Journal& journal) : inner_(inner), journal_(journal) {}
    TimePoint now() const override { return inner_.now(); }
    void sleep(Millis duration) override {
        journal_.note("pause " + std::to_string(duration.count()));
        inner_.sleep(duration);
    }
    std::chrono::microseconds scaled(Millis duration) const override {
        return inner_.scaled(duration);
    }

  private:
    Clock& inner_;
    Journal& journal_;
};

struct JournalObserver final : EngineObserver {
    explicit JournalObserver(Journal& j) : journal(j) {}
    void onStatus(const std::string& text) override { journal.note("status " + text); }
    void onProgress(int position, int maximum) override {
        journal.note("progress " + std::to_string(position) + "/" + std::to_string(maximum));
    }
    Journal& journal;
};

// Every transcript's set-up: the display started with the test's scenario and the journal
// wired in; discovery and update run through it.
struct JournalRig {
    explicit JournalRig(const nlohmann::json& scenario) : rig(scenario) {}
    DisplayRig rig;
    UpdateSession& session = rig.session;
    Journal journal{rig.trace};
    JournalClock clock{rig.clock, journal};
    JournalObserver observer{journal};

    ::testing::AssertionResult started() {
        if (rig.started()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << rig.sim().startError();
    }
    // The display up, the image loaded as page 1 would leave it, and the display found.
    ::testing::AssertionResult found(ImageKind kind, const std::string& content) {
        rig.useImage(kind, content);
        return discovered();
    }
    ::testing::AssertionResult found(ImageKind kind, const std::string& content,
                                     const std::string& modelName) {
        rig.useImage(kind, content, modelName);
        return discovered();
    }
    int discover() {
        Discovery discovery(session, rig.opener, clock, observer);
        return discovery.run();
    }
    UpdateResult update() {
        updateBegins_ = journal.lines().size();
        return runUpdate(session, rig.opener, clock, observer);
    }
    // The journal from the last update's first line on.
    Lines updateLines() const {
        Lines all = journal.lines();
        return Lines(all.begin() + static_cast<long>(std::min(updateBegins_, all.size())),
                     all.end());
    }

  private:
    ::testing::AssertionResult discovered() {
        if (auto up = started(); !up) return up;
        if (const int result = discover(); result != DiscoveryFound)
            return ::testing::AssertionFailure() << "discovery ended with " << result;
        return ::testing::AssertionSuccess();
    }
    std::size_t updateBegins_ = 0;
};

std::string dump(const Lines& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

// The protocol as the display's side expects it, line by line in the journal's words.
class Expected {
  public:
    explicit Expected(const UpdateSession& session) : session_(session) {}
    Lines lines;

    void add(std::string line) { lines.push_back(std::move(line)); }
    void write(std::span<const std::uint8_t> frame) { add(describeWrite(frame)); }
    void read(std::size_t max) { add("read " + std::to_string(max)); }
    void exchange(std::span<const std::uint8_t> frame, std::size_t max) {
        write(frame);
        read(max);
    }
    void pause(int ms) { add("pause " + std::to_string(ms)); }
    void purge() { add("purge"); }
    // An answer judged for its frame (ISP record, 0x1D, block, block download, write
    // flash) is read on an emptied input queue, so that a late answer to an earlier frame
    // cannot pass for it.
    void judged(std::span<const std::uint8_t> frame, std::size_t max) {
        purge();
        exchange(frame, max);
    }
    void close() { add("close"); }
    void status(const std::string& text) { add("status " + text); }
    // A plain step of the updating page's bar.
    void step() { progress(++bar_); }
    void progress(int position, int maximum = 100) {
        if (maximum == 100) bar_ = position;
        add("progress " + std::to_string(position) + "/" + std::to_string(maximum));
    }
    void readTotalConstant(std::uint32_t ms) {
        current_.readTotalConstant = ms;
        add(describeTimeouts(current_));
    }
    void timeouts(const SerialTimeouts& t) {
        current_ = t;
        add(describeTimeouts(t));
    }
    // The open of the link with its profile's line and timeouts (probe 1, update 3).
    void open(int profile, bool configuredRate) {
        const bool vcom = session_.vcomMode;
        static constexpr std::uint32_t kRates[] = {115200, 38400, 19200, 9600};
        const std::uint8_t index = session_.settings.baudIndex;
        add("open " + session_.portName);
        add("line " + std::to_string(configuredRate && index < 4 ? kRates[index] : 115200));
        if (profile == 1)
            timeouts({vcom ? 10000u : 100u, 10, vcom ? 1000u : 500u, 10, 50});
        else
            timeouts({vcom ? 10000u : 20u, 10, vcom ? 10000u : 500u, 10, 1000});
        if (vcom) {
            pause(200);
            purge();
        }
    }

  private:
    const UpdateSession& session_;
    SerialTimeouts current_{};
    int bar_ = 0;
};

std::string firstDifference(const Lines& expected, const Lines& actual) {
    std::size_t i = 0;
    while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
    if (i == expected.size() && i == actual.size()) return "";
    std::string text = "first difference at line " + std::to_string(i) + " (expected | actual)\n";
    for (std::size_t k = i > 3 ? i - 3 : 0; k < i + 4; ++k) {
        text += (k == i ? "> " : "  ") + (k < expected.size() ? expected[k] : "<end>");
        text += "  |  " + (k < actual.size() ? actual[k] : "<end>") + "\n";
    }
    return text;
}

#define EXPECT_SAME_LINES(expected, actual) \
    EXPECT_EQ(firstDifference(expected, actual), "") << dump(actual)

// The flash-write wait polls as often as the display takes: a run of unanswered polls
// is kept as one.
Lines withPollRunsFolded(const Lines& lines) {
    Lines out;
    for (const std::string& line : lines) {
        const bool repeat = out.size() >= 2 && line == "pause 200" && out.back() == "read 1" &&
                            out[out.size() - 2] == "pause 200";
        if (repeat) {
            out.pop_back();
            continue;
        }
        out.push_back(line);
    }
    return out;
}

// ---- Discovery of a display on the fixed port COM5.

// Ticks and the probe up to the loader check, on a port where the display answers.
void expectProbeStart(Expected& e, int range) {
    e.progress(0, range);
    e.pause(50);
    e.progress(1, range);
    e.open(1, false);
    if (range == 6) e.progress(2, range);
    e.purge();
    e.write(loader::check());
    e.pause(100);
    e.read(3);
}

void expectReopenAtConfiguredRate(Expected& e) {
    e.close();
    e.pause(10);
    e.open(1, true);
    e.pause(450);
}

void expectModelNameRead(Expected& e, int progressBefore) {
    e.progress(progressBefore, 6);
    e.purge();
    e.write(makeControlQuery("MNA"));
    e.pause(100);
    e.read(20);
}

TEST(DiscoveryTranscript, SwitchedOnDisplayOnAFixedPort) {
    JournalRig j(nlohmann::json{{"start", "on"}, {"modelName", "XY-100"}, {"address", 3}});
    ASSERT_TRUE(j.started());
    ASSERT_EQ(j.discover(), DiscoveryFound);

    Expected e(j.session);
    expectProbeStart(e, 6);
    expectReopenAtConfiguredRate(e);
    e.progress(3, 6);
    e.purge();
    e.exchange(makeControlQuery("RPO"), 8);
    e.pause(500);
    expectModelNameRead(e, 4);
    e.purge();
    e.close();
    e.progress(5, 6);
    EXPECT_SAME_LINES(e.lines, j.journal.lines());
}

struct DiscoveryCase {
    const char* name;
    nlohmann::json scenario;
    ImageKind kind;
    const char* imageModel;
    bool vcom;
    int result;
    // After the loader check: what the display's side sees.
    void (*rest)(Expected&);
    IdentityState identityState;
    std::uint8_t powerCommandStyle, answerAddress, longSyncAnswer;
};

void expectPowerPass(Expected& e, int progress, bool powQuery) {
    e.progress(progress, 6);
    e.purge();
    e.exchange(makeControlQuery("RPO"), 8);
    if (powQuery) e.exchange(makeControlQuery("POW"), 8);  // no purge between the two
}

void expectEnd(Expected& e, int progress) {
    e.purge();
    e.close();
    e.progress(progress, 6);
}

void offPon(Expected& e, int wait) {
    expectReopenAtConfiguredRate(e);
    expectPowerPass(e, 3, false);
    e.purge();
    e.write(makeControlQuery("PON"));
    e.pause(wait);
    e.read(200);
    expectModelNameRead(e, 4);
    expectEnd(e, 5);
}

void offPonSlowModel(Expected& e) {
    offPon(e, 12000);
}

// The longer wait belongs to the one model name, letter case included.
void offPonUsualWait(Expected& e) {
    offPon(e, 10000);
}

void offPowOnly(Expected& e) {
    expectReopenAtConfiguredRate(e);
    expectPowerPass(e, 3, true);
    e.purge();
    e.write(makeControlSet("POW", 1));
    e.pause(10000);
    e.read(200);
    expectModelNameRead(e, 4);
    expectEnd(e, 5);
}

void silentOverVcom(Expected& e) {
    expectReopenAtConfiguredRate(e);
    expectPowerPass(e, 3, true);
    e.write(makeControlSet("RTP", 1));  // address 01, no purge, no answer read
    e.pause(8000);
    expectPowerPass(e, 4, true);
    expectEnd(e, 5);
}

void silentOnCable(Expected& e) {
    expectReopenAtConfiguredRate(e);
    expectPowerPass(e, 3, true);
    e.pause(250);
    expectPowerPass(e, 4, true);
    expectEnd(e, 5);
}

// The loader path's two frames, each after its progress step.
void expectLoaderIdentify(Expected& e, int step) {
    e.progress(step, 6);
    e.purge();
    e.write(loader::identify());
    e.pause(100);
    e.read(3);
}

void expectLoaderRestart(Expected& e, int step) {
    e.progress(step, 6);
    e.purge();
    e.write(loader::restart());
    e.pause(200);
    e.read(50);
}

void loaderIdentifies(Expected& e) {
    expectLoaderIdentify(e, 3);
    expectEnd(e, 4);
}

void loaderRestartsForSecondKind(Expected& e) {
    expectLoaderIdentify(e, 3);
    expectLoaderRestart(e, 4);
    e.pause(10000);
    expectEnd(e, 5);
}

// A NAK to "RPO" is the loader refusing a control frame: no "POW" query follows.
void nakToRpo(Expected& e) {
    expectReopenAtConfiguredRate(e);
    expectPowerPass(e, 3, false);
    expectLoaderIdentify(e, 4);
    expectLoaderRestart(e, 5);
    expectEnd(e, 6);
}

const nlohmann::json kSilent = {{"start", "on"}, {"powerLossAfterFrames", 0}};

const DiscoveryCase kDiscoveryCases[] = {
    {"OffSwitchedOnWithPonAndTheLongWait",
     {{"start", "off"}, {"powerQuery", "rpo"}, {"bootMs", 500}, {"address", 2}},
     MainFirmwareA,
     "QRT4402",
     0,
     DiscoveryFound,
     offPonSlowModel,
     IdentityModelName,
     PonStyle,
     2,
     0},
    {"OffSwitchedOnWithPonAndTheUsualWait",
     {{"start", "off"}, {"powerQuery", "rpo"}, {"bootMs", 500}},
     MainFirmwareB,
     "qrt4402",
     0,
     DiscoveryFound,
     offPonUsualWait,
     IdentityModelName,
     PonStyle,
     1,
     1},
    {"OffSwitchedOnWithPowSet",
     {{"start", "off"}, {"powerQuery", "pow"}, {"bootMs", 500}},
     SubMicroTqr,
     "QRT4402X",
     0,
     DiscoveryFound,
     offPowOnly,
     IdentityModelName,
     PowStyle,
     1,
     1},
    {"SilentOverTheVirtualComPort", kSilent, MainFirmwareA, "X", 1, DiscoveryNotFound,
     silentOverVcom, IdentityPlaceholder, PonStyle, 1, 0},
    {"SilentOnTheCable", kSilent, MainFirmwareA, "X", 0, DiscoveryNotFound, silentOnCable,
     IdentityPlaceholder, PonStyle, 1, 0},
    {"InItsLoader",
     {{"start", "loader"}},
     MainFirmwareA,
     "X",
     0,
     DiscoveryFound,
     loaderIdentifies,
     IdentityNoModelName,
     PonStyle,
     1,
     1},
    {"InItsLoaderAnsweringTheRestartOnly",
     {{"start", "loader"}, {"faults", {{{"frame", "identify"}, {"action", "ignore"}}}}},
     MainFirmwareB,
     "X",
     0,
     DiscoveryFound,
     loaderRestartsForSecondKind,
     IdentityNoModelName,
     PonStyle,
     1,
     1},
    {"NakToRpo",
     {{"start", "on"}, {"faults", {{{"frame", "RPO"}, {"action", "nak"}}}}},
     MainFirmwareA,
     "X",
     0,
     DiscoveryNotFound,
     nakToRpo,
     IdentityPlaceholder,
     PonStyle,
     1,
     0},
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) {
    *out << c.name;
}

class DiscoveryCasesTranscript : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryCasesTranscript, ProbeFollowsTheProtocol) {
    const DiscoveryCase& c = GetParam();
    JournalRig j(c.scenario);
    ASSERT_TRUE(j.started());
    j.session.image.kind = c.kind;
    j.session.image.modelName = c.imageModel;
    j.session.vcomMode = c.vcom;
    ASSERT_EQ(j.discover(), c.result);

    const UpdateSession& s = j.session;
    Expected e(s);
    expectProbeStart(e, 6);
    c.rest(e);
    EXPECT_SAME_LINES(e.lines, j.journal.lines());
    EXPECT_EQ(s.identityState, c.identityState);
    EXPECT_EQ(s.powerCommandStyle, c.powerCommandStyle);
    EXPECT_EQ(s.answerAddress, c.answerAddress);
    EXPECT_EQ(s.longSyncAnswer, c.longSyncAnswer);
    EXPECT_EQ(s.settings.baudIndex, 2);
    EXPECT_EQ(s.scanNumber, 0);
}

INSTANTIATE_TEST_SUITE_P(Displays, DiscoveryCasesTranscript, ::testing::ValuesIn(kDiscoveryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The update: the main firmware sequence.

Bytes urt() {
    return makeControlSet("URT", 0);
}

void expectStart(Expected& e) {
    e.progress(0);
    e.pause(1500);
    e.status("Initial...");
}

// "URT" on the configured rate, then the loader's 115200 (discovery left baudIndex 2).
void expectUpdateMode(Expected& e, int pauseAfterUrt) {
    e.open(3, true);
    e.exchange(urt(), 8);
    if (pauseAfterUrt) e.pause(pauseAfterUrt);
    e.close();
    e.pause(10);
    e.open(3, false);
}

// The start, the update mode without a pause after "URT", and the loader's settling pause.
void expectLoaderEntry(Expected& e) {
    expectStart(e);
    expectUpdateMode(e, 0);
    e.pause(500);
}

void expectSync(Expected& e, const UpdateSession& s) {
    const bool vcom = s.vcomMode;
    e.purge();
    e.write(loader::sync());
    e.pause(100);
    e.read(s.longSyncAnswer ? 100 : 3);
    e.purge();
    e.step();
    e.exchange(loader::stay(), 3);
    e.pause(500);
    e.step();
    e.status("Download ISP code...");
    e.readTotalConstant(vcom ? 20000 : 5000);
    if (vcom) e.pause(1000);
    e.purge();
    if (vcom) e.pause(200);
}

std::vector<std::span<const std::uint8_t>> recordsOf(std::span<const std::uint8_t> isp) {
    std::vector<std::span<const std::uint8_t>> records;
    for (std::size_t at = 0; at < isp.size(); at += isp[at])
        records.push_back(isp.subspan(at, isp[at]));
    return records;
}

void expectSyncAndIsp(Expected& e, const UpdateSession& s, std::span<const std::uint8_t> isp) {
    expectSync(e, s);
    for (auto record : recordsOf(isp)) e.judged(record, 3);
}

void expectEndOfIspAndErase(Expected& e, const UpdateSession& s) {
    const ImageKind kind = s.image.kind;
    e.step();
    e.judged(loader::endOfIsp(), 3);
    e.pause(500);
    e.step();
    e.purge();
    if (kind == MainFirmwareB) e.exchange(loader::eraseInfo(), 5);
    e.status("Erase flash...");
    if (kind != MainFirmwareB) e.readTotalConstant(24000);
    e.write(loader::erase());
    const int half = kind == MainFirmwareA ? 3000 : 1000;
    e.pause(half);
    e.step();
    e.pause(half);
    e.step();
    e.read(3);
}

struct BlockHead {
    std::uint32_t address;
    std::uint16_t length;
};

void expectBlocks(Expected& e, const UpdateSession& s, const std::vector<BlockHead>& blocks,
                  const std::vector<bool>& stepsAfter) {
    e.step();
    e.status("Download firmware code...");
    e.readTotalConstant(s.vcomMode ? 40000 : 2000);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const BlockHead& b = blocks[i];
        const std::vector<std::uint8_t> head{0x03,
                                             0x10,
                                             0xED,
                                             static_cast<std::uint8_t>(b.address >> 24),
                                             static_cast<std::uint8_t>(b.address >> 16),
                                             static_cast<std::uint8_t>(b.address >> 8),
                                             static_cast<std::uint8_t>(b.address),
                                             0,
                                             0,
                                             static_cast<std::uint8_t>(b.length >> 8),
                                             static_cast<std::uint8_t>(b.length)};
        e.purge();
        e.add("write " + std::to_string(15 + b.length) + " bytes " + hexText(head, " "));
        e.read(3);
        if (stepsAfter[i]) e.step();
    }
}

void expectRestartAndClose(Expected& e) {
    e.status("Resset system...");
    e.pause(500);
    e.exchange(loader::restart(), 3);
    e.close();
}

struct MainCase {
    ImageKind kind;
    bool vcom;
};

void PrintTo(const MainCase& c, std::ostream* out) {
    *out << "kind " << int(c.kind) << (c.vcom ? " over the virtual COM port" : " on the cable");
}

class MainFirmwareTranscript : public ::testing::TestWithParam<MainCase> {};

// 5000 bytes from 0: a full block of 4096 and one of 904; each call moves the bar on.
TEST_P(MainFirmwareTranscript, FollowsTheLoaderProtocolStepByStep) {
    const MainCase c = GetParam();
    JournalRig j(nlohmann::json{{"start", "on"}, {"eraseMs", 200}});
    ASSERT_TRUE(j.found(c.kind, mainFirmwareHex(0, patternBytes(5000))));
    j.session.vcomMode = c.vcom;
    ASSERT_EQ(j.update(), ResultSuccess);

    const UpdateSession& s = j.session;
    Expected e(s);
    expectLoaderEntry(e);
    expectSyncAndIsp(e, s, c.kind == MainFirmwareA ? IspImageB() : IspImageA());
    expectEndOfIspAndErase(e, s);
    expectBlocks(e, s, {{0, 4096}, {0x1000, 904}}, {true, true});
    expectRestartAndClose(e);
    EXPECT_SAME_LINES(e.lines, j.updateLines());
}

INSTANTIATE_TEST_SUITE_P(KindsAndLinks, MainFirmwareTranscript,
                         ::testing::Values(MainCase{MainFirmwareA, false},
                                           MainCase{MainFirmwareB, true}));

// A record answered with three bytes that are not ACK waits 5000 ms, purges and waits
// 200 ms before its next attempt; silence is retried at once. Three NAKs go back to the
// sync frame; three silent attempts end the update.
struct IspFaultCase {
    const char* name;
    nlohmann::json fault;
    UpdateResult result;
};

void PrintTo(const IspFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class IspRecordAnswersTranscript : public ::testing::TestWithParam<IspFaultCase> {};

TEST_P(IspRecordAnswersTranscript, FollowTheRetryRules) {
    const IspFaultCase& c = GetParam();
    JournalRig j(nlohmann::json{{"start", "on"}, {"eraseMs", 200}, {"faults", {c.fault}}});
    ASSERT_TRUE(j.found(MainFirmwareA, mainFirmwareHex(0, patternBytes(64))));
    ASSERT_EQ(j.update(), c.result);

    const UpdateSession& s = j.session;
    const auto records = recordsOf(IspImageB());
    Expected e(s);
    expectLoaderEntry(e);
    expectSync(e, s);
    for (std::size_t r = 0; r < 3; ++r) e.judged(records[r], 3);
    const std::string action = c.fault["action"];
    const int attempts = action == "corrupt" ? 1 : 3;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        e.judged(records[3], 3);
        if (action != "ignore") {
            e.pause(5000);
            e.purge();
            e.pause(200);
        }
    }
    if (action == "ignore") {
        e.purge();  // the failure ending
        e.close();
    } else {
        if (action == "nak") {
            expectSync(e, s);
            for (std::size_t r = 0; r < 3; ++r) e.judged(records[r], 3);
        }
        for (std::size_t r = 3; r < records.size(); ++r) e.judged(records[r], 3);
        expectEndOfIspAndErase(e, s);
        expectBlocks(e, s, {{0, 64}}, {true});
        expectRestartAndClose(e);
    }
    EXPECT_SAME_LINES(e.lines, j.updateLines());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, IspRecordAnswersTranscript,
    ::testing::Values(
        IspFaultCase{"RefusedThreeTimes",
                     {{"frame", "isp-record"}, {"action", "nak"}, {"index", 3}, {"times", 3}},
                     ResultSuccess},
        IspFaultCase{"AnsweredWrongOnce",
                     {{"frame", "isp-record"},
                      {"action", "corrupt"},
                      {"index", 3},
                      {"times", 1},
                      {"byte", 2}},
                     ResultSuccess},
        IspFaultCase{"SilentThreeTimes",
                     {{"frame", "isp-record"}, {"action", "ignore"}, {"index", 3}, {"times", 3}},
                     ResultUpdateFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// A NAK raises the block allowance to 2 for the rest of the download: a later block
// that meets silence once gets its second attempt.
TEST(BlocksTranscript, AllowanceRaisedByNakStaysRaised) {
    JournalRig j(nlohmann::json{
        {"start", "on"},
        {"eraseMs", 200},
        {"faults",
         {{{"frame", "firmware-block"}, {"action", "nak"}, {"index", 0}, {"times", 1}},
          {{"frame", "firmware-block"}, {"action", "ignore"}, {"index", 1}, {"times", 1}}}}});
    ASSERT_TRUE(j.found(MainFirmwareA, mainFirmwareHex(0, patternBytes(5000))));
    ASSERT_EQ(j.update(), ResultSuccess);

    const UpdateSession& s = j.session;
    Expected e(s);
    expectLoaderEntry(e);
    expectSyncAndIsp(e, s, IspImageB());
    expectEndOfIspAndErase(e, s);
    expectBlocks(e, s, {{0, 4096}, {0, 4096}, {0x1000, 904}, {0x1000, 904}},
                 {false, true, false, true});
    expectRestartAndClose(e);
    EXPECT_SAME_LINES(e.lines, j.updateLines());
}

// The bar moves one step after a block call only while it is below the file position
// × 89 / file length + 10, also after the call that finds only the end record. Each of
// these blocks is one record closed by a change of the upper address, so the position
// after each call is the end of that change record; the last call reads only ignored
// records and the end record.
TEST(BlocksTranscript, BarFollowsTheFilePosition) {
    constexpr std::size_t kBlocks = 150;
    std::string file;
    std::vector<std::uint64_t> endAfterCall;
    std::vector<BlockHead> heads;
    auto append = [&file](const std::string& record) {
        file += record;
        return file.size() - (record.size() - record.find_last_not_of("\r\n") - 1);
    };
    const auto data = patternBytes(16);
    for (std::size_t k = 0; k < kBlocks; ++k) {
        const auto upper = static_cast<std::uint16_t>(k % 2);
        const auto lower = static_cast<std::uint16_t>(k * 16);
        if (k == 0) append(hexExtendedLinear(upper));
        append(hexData(lower, data));
        endAfterCall.push_back(append(hexExtendedLinear(static_cast<std::uint16_t>(1 - upper))));
        heads.push_back({static_cast<std::uint32_t>(upper) << 16 | lower, 16});
    }
    // The call that finds nothing to send reads past records the reader ignores.
    for (int i = 0; i < 100; ++i) append(hexStartSegment(0));
    endAfterCall.push_back(append(hexEnd()));

    std::vector<bool> stepsAfter;
    int position = 7;
    auto stepped = [&](std::uint64_t at) {
        const bool step = position < static_cast<long long>(at * 89 / file.size()) + 10;
        position += step;
        return step;
    };
    for (std::size_t k = 0; k < kBlocks; ++k) stepsAfter.push_back(stepped(endAfterCall[k]));
    const bool lastStep = stepped(endAfterCall.back());
    ASSERT_TRUE(lastStep);

    JournalRig j(nlohmann::json{{"start", "on"}, {"eraseMs", 200}});
    ASSERT_TRUE(j.found(MainFirmwareA, file));
    ASSERT_EQ(j.update(), ResultSuccess);

    Expected e(j.session);
    e.timeouts({20, 10, 24000, 10, 1000});  // the erase's, and the bar after it
    e.progress(6);
    expectBlocks(e, j.session, heads, stepsAfter);
    e.step();
    expectRestartAndClose(e);
    Lines actual = j.journal.lines();
    auto from = std::find(actual.begin(), actual.end(), "progress 6/100");
    ASSERT_NE(from, actual.end());
    e.lines.erase(e.lines.begin(), e.lines.begin() + 2);
    EXPECT_SAME_LINES(e.lines, Lines(from + 2, actual.end()));  // after the erase answer
    EXPECT_GT(position, 60);  // the bar has caught up with the target on the way
}

// A kind without an ISP image runs the main firmware sequence up to the choice of the
// ISP image and ends there, whether its file is there or not: the file is not read
// before that point.
class KindWithoutIspImageTranscript : public ::testing::TestWithParam<bool> {};

TEST_P(KindWithoutIspImageTranscript, EndsWhereTheIspImageIsChosen) {
    const bool fileThere = GetParam();
    JournalRig j(nlohmann::json{{"start", "on"}});
    ASSERT_TRUE(j.found(MainFirmwareA, mainFirmwareHex(0, patternBytes(64))));
    j.session.image.kind = static_cast<ImageKind>(7);  // a number without a name
    if (!fileThere) std::filesystem::remove(j.rig.imagePath());
    EXPECT_EQ(j.update(), ResultUpdateFailed);

    const UpdateSession& s = j.session;
    Expected e(s);
    expectLoaderEntry(e);
    e.purge();
    e.write(loader::sync());
    e.pause(100);
    e.read(3);
    e.purge();
    e.step();
    e.exchange(loader::stay(), 3);
    e.pause(500);
    e.step();
    e.status("Download ISP code...");
    e.readTotalConstant(5000);
    e.purge();  // the failure ending
    e.close();
    EXPECT_SAME_LINES(e.lines, j.updateLines());
}

INSTANTIATE_TEST_SUITE_P(File, KindWithoutIspImageTranscript, ::testing::Bool());

// ---- The sub-micro and MCU-board sequence.

class SubMicroTranscript : public ::testing::TestWithParam<MainCase> {};

// 300 bytes: three block downloads, 384 announced, no poll steps (the poll limit is 0).
TEST_P(SubMicroTranscript, FollowsTheLoaderProtocolStepByStep) {
    const MainCase c = GetParam();
    JournalRig j(nlohmann::json{{"start", "on"}});
    const auto code = patternBytes(300, 7);
    ASSERT_TRUE(j.found(c.kind, hexImage(0, code) + hexEnd(), "TQR Series"));
    j.session.vcomMode = c.vcom;
    ASSERT_EQ(j.update(), ResultSuccess);

    const UpdateSession& s = j.session;
    Expected e(s);
    expectStart(e);
    expectUpdateMode(e, 0);
    e.status("Download ISP ...");
    const auto padded = paddedToBlocks(code);
    const int progressAfter[] = {1, 2, 3};  // targets 18, 27 and 30 from position 0
    for (std::size_t offset = 0; offset < padded.size(); offset += 128) {
        auto bytes = std::span<const std::uint8_t, 128>(padded.data() + offset, 128);
        e.judged(makeBlockDownload(kSubMicroCode, static_cast<std::uint16_t>(offset), bytes), 3);
        e.progress(progressAfter[offset / 128]);
    }
    e.status("Write flash ...");
    unsigned sum = 0;
    for (std::uint8_t b : padded) sum += b;
    e.judged(makeWriteFlash(c.kind == McuBoard ? kWriteFlashMcu : kWriteFlashSubMicro, 384,
                            static_cast<std::uint16_t>(sum)),
             3);
    e.timeouts({kImmediateRead, 0, 0, 0, 0});
    e.read(1);
    e.pause(200);
    e.read(1);  // the second ACK's first byte
    e.pause(500);
    e.read(2);
    if (c.kind != McuBoard) {
        e.timeouts({kImmediateRead, 0, 1000, 0, 0});
        e.exchange(loader::finishSubMicro(), 3);
    }
    e.close();
    EXPECT_SAME_LINES(e.lines, withPollRunsFolded(j.updateLines()));
}

INSTANTIATE_TEST_SUITE_P(KindsAndLinks, SubMicroTranscript,
                         ::testing::Values(MainCase{SubMicroTqr, false}, MainCase{McuBoard, true}));

// While the flash is written the bar moves towards i × 70 / P + 30 before and after each
// 200 ms pause, P being (size / 1038) × 5; the poll that finds the first byte of the
// answer waits 500 ms and reads the other two.
TEST(SubMicroFlashWaitTranscript, BarFollowsThePollCount) {
    JournalRig j(nlohmann::json{{"start", "on"}, {"flashWriteMs", 2000}});
    ASSERT_TRUE(j.found(SubMicroTqm, hexImage(0, patternBytes(2100)) + hexEnd(), "TQM Series"));
    ASSERT_EQ(j.update(), ResultSuccess);

    const Lines all = j.journal.lines();
    const auto wait = std::find(all.begin(), all.end(), "timeouts 4294967295 0 0 0 0");
    ASSERT_NE(wait, all.end()) << dump(all);
    int position = 0;
    for (auto it = all.begin(); it != wait; ++it)
        if (it->rfind("progress ", 0) == 0 && it->ends_with("/100"))
            position = std::stoi(it->substr(9));
    const auto polls = std::count(wait, all.end(), "pause 200");
    ASSERT_GT(polls, 0);

    const long long p = (2100 / 1038) * 5;
    Lines expected;
    auto stepBelow = [&](long long target) {
        if (position < target)
            expected.push_back("progress " + std::to_string(++position) + "/100");
    };
    for (long long i = 0; i < polls; ++i) {
        expected.push_back("read 1");
        stepBelow(i * 70 / p + 30);
        expected.push_back("pause 200");
        stepBelow(i * 70 / p + 30);
    }
    expected.insert(expected.end(),
                    {"read 1", "pause 500", "read 2", "timeouts 4294967295 0 1000 0 0",
                     "write 04 FC 03 FD", "read 3", "close"});
    EXPECT_SAME_LINES(expected, Lines(wait + 1, all.end()));
}

// ---- EDID programming.

TEST(EdidTranscript, TwoBlocksOverTheVirtualComPort) {
    JournalRig j(nlohmann::json{{"start", "on"}});
    const auto edid = makeEdid(true, "TVL-5500", "FILESERIAL01");
    j.session.edidYearIndex = 3;
    j.session.edidWeek = 45;
    j.session.edidSerialText = "SN-1";
    ASSERT_TRUE(j.found(DviEdid, edidText(edid), "TVL-5500"));
    j.session.vcomMode = true;
    ASSERT_EQ(j.update(), ResultSuccess);

    const UpdateSession& s = j.session;
    Expected e(s);
    expectStart(e);
    expectUpdateMode(e, 500);
    e.status("Download EDID ...");
    const auto first = stampedEdid(edid, s.edidYearIndex, s.edidWeek, s.edidSerialText);
    e.judged(
        makeBlockDownload(kDviEdidBlock, 0, std::span<const std::uint8_t, 128>(first.data(), 128)),
        3);
    e.progress(1);
    e.judged(makeBlockDownload(kDviEdidBlock, 128,
                               std::span<const std::uint8_t, 128>(edid.data() + 128, 128)),
             3);
    e.progress(2);
    e.close();
    EXPECT_SAME_LINES(e.lines, j.updateLines());
}

// ---- The failure ending and the success ending.

TEST(EndingsTranscript, VcomFailureEndingSendsRtpToAddressZeroThenPurgesAndCloses) {
    JournalRig j(
        nlohmann::json{{"start", "on"}, {"faults", {{{"frame", "erase"}, {"action", "ignore"}}}}});
    ASSERT_TRUE(j.found(MainFirmwareA, mainFirmwareHex(0, patternBytes(64))));
    j.session.vcomMode = true;
    ASSERT_EQ(j.update(), ResultUpdateFailed);
    Lines all = j.journal.lines();
    const Lines tail(all.end() - 6, all.end());
    const Lines expected{"progress 6/100", "read 3", "write 07 00 02 52 54 50 01 08",
                         "pause 500",      "purge",  "close"};
    EXPECT_EQ(tail, expected) << dump(all);
}

}  // namespace
}  // namespace tarvel::test
