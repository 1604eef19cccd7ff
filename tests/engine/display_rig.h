#pragma once
// A simulated display on a pseudo-terminal with the engine's side wired to it: the
// session, a port opener that resolves COMn to the simulator's pty, a compressed clock
// and a trace of every frame and every pause the engine asked for. Shared by the engine
// tests.
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "link/discovery.h"
#include "link/frames.h"
#include "link/observer.h"
#include "link/port/clock.h"
#include "link/port/system_port_opener.h"
#include "link/port/tracing_port.h"
#include "link/update_session.h"
#include "link/update_worker.h"
#include "tests/support/hex_fixtures.h"
#include "tests/support/sim_process.h"

namespace tarvel::test {

// Display and engine run with every pause and timeout shortened to this fraction.
inline constexpr double kTimeScale = 0.05;

// Status texts and the last progress position, as the updating page would show them.
struct RecordingObserver : EngineObserver {
    std::vector<std::string> statuses;
    int position = 0;
    int maximum = 0;
    int progressCalls = 0;
    void onStatus(const std::string& text) override { statuses.push_back(text); }
    void onProgress(int pos, int max) override {
        position = pos;
        maximum = max;
        ++progressCalls;
    }
};

inline std::vector<std::string> simArguments(const TempDir& dir, const nlohmann::json& scenario,
                                             double timeScale,
                                             std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--scenario", SimProcess::writeScenario(dir, scenario).string(),
                                  "--time-scale", std::to_string(timeScale)};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

class DisplayRig {
  public:
    static constexpr int kComNumber = 5;

    explicit DisplayRig(const nlohmann::json& scenario = {{"start", "on"}},
                        double timeScale = kTimeScale, std::vector<std::string> extra = {})
        : clock(timeScale),
          tracedClock(clock, trace),
          sim_(std::make_unique<SimProcess>(simArguments(files, scenario, timeScale, extra))),
          system_(PortResolver({{kComNumber, sim_->portPath()}})),
          opener(system_, trace) {
        session.settings.portIndex = kComNumber;
    }

    SimProcess& sim() { return *sim_; }
    bool started() const { return sim_->started(); }

    // An image file of the given kind in the rig's folder, as page 1 would leave it loaded.
    void useImage(ImageKind kind, const std::string& content,
                  const std::string& modelName = "QRT4402") {
        files.write("image.bin", content);
        session.settings.imageFolder = files.folder();
        session.image.fileName = "image.bin";
        session.image.kind = kind;
        session.image.modelName = modelName;
    }
    std::string imagePath() const { return files.folder() + "image.bin"; }

    int discover() {
        Discovery discovery(session, opener, tracedClock, observer);
        return discovery.run();
    }
    UpdateResult update() { return runUpdate(session, opener, tracedClock, observer); }
    // Discovery, then the update, as the wizard runs them.
    UpdateResult discoverAndUpdate() {
        if (discover() != DiscoveryFound) return ResultNotFound;
        return update();
    }

    // The frames the engine wrote, in order.
    std::vector<Bytes> writes() const {
        std::vector<Bytes> out;
        for (const TraceEvent& e : trace.events())
            if (e.kind == TraceEvent::Kind::Write) out.push_back(e.bytes);
        return out;
    }
    std::size_t countWrites(const Bytes& frame) const {
        auto w = writes();
        return static_cast<std::size_t>(std::count(w.begin(), w.end(), frame));
    }
    bool anyPortOpened() const {
        auto events = trace.events();
        return std::any_of(events.begin(), events.end(),
                           [](const TraceEvent& e) { return e.kind == TraceEvent::Kind::Open; });
    }
    // When the engine wrote a first, and b next after it; nullopt when it did not.
    std::optional<std::pair<Clock::TimePoint, Clock::TimePoint>> writeTimes(const Bytes& a,
                                                                            const Bytes& b) const {
        auto events = trace.events();
        auto first = std::find_if(events.begin(), events.end(), [&](const TraceEvent& e) {
            return e.kind == TraceEvent::Kind::Write && e.bytes == a;
        });
        if (first == events.end()) return std::nullopt;
        auto second = std::find_if(first + 1, events.end(), [&](const TraceEvent& e) {
            return e.kind == TraceEvent::Kind::Write && e.bytes == b;
        });
        if (second == events.end()) return std::nullopt;
        return std::pair{first->at, second->at};
    }
    // Protocol milliseconds between the first write of a and the next write of b after it.
    double msBetweenWrites(const Bytes& a, const Bytes& b) const {
        auto times = writeTimes(a, b);
        if (!times) return -1;
        auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(times->second - times->first);
        return static_cast<double>(us.count()) / 1000.0 / clock.scale();
    }
    // Protocol milliseconds of the pauses the engine asked for between two times.
    double pausesAskedMs(Clock::TimePoint from, Clock::TimePoint to) const {
        double ms = 0;
        for (const TraceEvent& e : trace.events())
            if (e.kind == TraceEvent::Kind::Pause && e.at >= from && e.at <= to)
                ms += double(e.pause.count());
        return ms;
    }
    // Protocol milliseconds the engine spent waiting since the given time: the pauses it
    // asked for, and each read's wait, never counted longer than the read's total timeout.
    // The time the machine takes to run the engine, open ports and wake it up is left
    // out, so that a loaded machine does not inflate it.
    double protocolMsSince(Clock::TimePoint since) const {
        double ms = 0;
        std::map<std::string, SerialTimeouts> timeouts;
        std::optional<Clock::TimePoint> last;  // when the engine last did something
        for (const TraceEvent& e : trace.events()) {
            if (e.at < since) continue;
            if (e.kind == TraceEvent::Kind::Timeouts) timeouts[e.portName] = e.timeouts;
            if (e.kind == TraceEvent::Kind::Read && last) {
                const double tookMs =
                    std::chrono::duration<double, std::milli>(e.at - *last).count() / clock.scale();
                ms += readWaitMs(timeouts[e.portName], e.requested, tookMs);
            }
            last = e.at;
            if (e.kind == TraceEvent::Kind::Pause) {
                ms += double(e.pause.count());
                *last += clock.scaled(e.pause);
            }
        }
        return ms;
    }

    TempDir files;
    UpdateSession session;
    SystemClock clock;
    TraceLog trace;
    TracingClock tracedClock;  // the clock the engine runs on
    RecordingObserver observer;

  private:
    static double readWaitMs(const SerialTimeouts& t, std::size_t requested, double tookMs) {
        if (t.readInterval == kImmediateRead && t.readTotalConstant == 0 &&
            t.readTotalMultiplier == 0)
            return 0;
        if (t.readTotalConstant == 0 && t.readTotalMultiplier == 0) return tookMs;
        const double total =
            double(t.readTotalConstant) + double(t.readTotalMultiplier) * double(requested);
        return std::min(tookMs, total);
    }

    std::unique_ptr<SimProcess> sim_;
    SystemPortOpener system_;

  public:
    TracingPortOpener opener;
};

}  // namespace tarvel::test
