#pragma once
// A simulated display on a pseudo-terminal with the engine's side wired to it: the
// session, a port opener that resolves COMn to the simulator's pty, a compressed clock
// and a trace of every frame. Shared by the engine tests.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "link/clock.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "link/observer.h"
#include "link/system_port_opener.h"
#include "link/tracing_port.h"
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
          sim_(std::make_unique<SimProcess>(simArguments(files, scenario, timeScale, extra))),
          system_(PortResolver({{kComNumber, sim_->portPath()}})),
          opener(system_, trace) {
        session.settings.portIndex = kComNumber;
    }

    SimProcess& sim() { return *sim_; }
    bool started() const { return sim_->started(); }

    // An image file of the given kind in the rig's folder, as page 1 would leave it loaded.
    void useImage(std::uint8_t kind, const std::string& content,
                  const std::string& modelName = "QRT4402") {
        files.write("image.bin", content);
        session.settings.imageFolder = files.folder();
        session.image.fileName = "image.bin";
        session.image.kind = kind;
        session.image.modelName = modelName;
    }
    std::string imagePath() const { return files.folder() + "image.bin"; }

    int discover() {
        Discovery discovery(session, opener, clock, observer);
        return discovery.run();
    }
    UpdateResult update() { return runUpdate(session, opener, clock, observer); }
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
    // Protocol milliseconds between the first write of a and the next write of b after it.
    double msBetweenWrites(const Bytes& a, const Bytes& b) const {
        auto events = trace.events();
        auto first = std::find_if(events.begin(), events.end(), [&](const TraceEvent& e) {
            return e.kind == TraceEvent::Kind::Write && e.bytes == a;
        });
        if (first == events.end()) return -1;
        auto second = std::find_if(first + 1, events.end(), [&](const TraceEvent& e) {
            return e.kind == TraceEvent::Kind::Write && e.bytes == b;
        });
        if (second == events.end()) return -1;
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(second->at - first->at);
        return static_cast<double>(us.count()) / 1000.0 / clock.scale();
    }

    TempDir files;
    UpdateSession session;
    SystemClock clock;
    TraceLog trace;
    RecordingObserver observer;

  private:
    std::unique_ptr<SimProcess> sim_;
    SystemPortOpener system_;

  public:
    TracingPortOpener opener;
};

}  // namespace tarvel::test
