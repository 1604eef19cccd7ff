// tarvel-flash station watching 8 pty links while simulated displays (--wire-time) appear
// on them back to back, 32 in all, each started as soon as the station has seen the one
// before it on that port go. Prints, from each display's transcript, the time from its
// first answer to the start of its update, what a port costs between one display's result
// and the next display's first frame, and the total against the sum of the 32 update floors
// divided by 8, the floor measured in the same run from a plain tarvel-flash update's trace
// of one display beside them.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "floor_time.h"
#include "sim_child.h"
#include "tool_child.h"
#include "trace_text.h"

namespace {
using namespace tarvel;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr std::size_t kPorts = 8;
constexpr std::size_t kDisplays = 32;
// The update mode request, the update's first frame after its discovery (main firmware).
constexpr const char* kUpdateModeFrame = "07 01 02 55 52 54 00 08";
constexpr const char* kLoaderCheckFrame = "03 0A F3";  // every discovery's first frame

double msBetween(Steady::time_point from, Steady::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int waitFor(pid_t pid) {
    int status = 0;
    if (pid <= 0) return -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<nlohmann::json> jsonLines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.back() == '}') lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::vector<std::string> simArguments(const fs::path& folder, const std::string& link,
                                      const fs::path& transcript, double timeScale) {
    return {"--wire-time",
            "--time-scale",
            std::to_string(timeScale),
            "--scenario",
            (folder / "scenario.json").string(),
            "--link",
            link,
            "--transcript",
            transcript.string()};
}

// From a display's transcript (its times count from the simulator's start, when its link
// appears): the first frame it heard, its first answer, and where its update began: the
// first frame of the discovery the update went on from, the last loader check heard
// before the update mode request.
struct Heard {
    double firstHeardMs = -1;
    double firstAnswerMs = -1;
    double updateStartMs = -1;
    double updateModeMs = -1;
    // 0 when the display first answered within its update's own discovery.
    double answerToUpdateMs() const { return std::max(0.0, updateStartMs - firstAnswerMs); }
};

Heard readTranscript(const fs::path& file) {
    Heard h;
    double lastLoaderCheck = -1;
    for (const auto& entry : jsonLines(file)) {
        const double t = entry["t"];
        const bool heard = entry["dir"] == "rx";
        if (h.firstHeardMs < 0 && heard) h.firstHeardMs = t;
        if (h.firstAnswerMs < 0 && !heard) h.firstAnswerMs = t;
        if (heard && entry["hex"] == kLoaderCheckFrame) lastLoaderCheck = t;
        if (heard && entry["hex"] == kUpdateModeFrame) {
            h.updateStartMs = lastLoaderCheck;
            h.updateModeMs = t;
            break;
        }
    }
    return h;
}

// One display updated by a plain tarvel-flash update: its floor, scaled as the run is.
struct Anchor {
    double floorMs = 0;
    double spanMs = 0;  // its trace's first event to its last
    int exitStatus = -1;
};

Anchor measureAnchor(const fs::path& folder, double timeScale) {
    const fs::path transcript = folder / "anchor.jsonl";
    const fs::path trace = folder / "anchor.trace";
    bench::SimChild sim(simArguments(folder, (folder / "anchor").string(), transcript, timeScale));
    Anchor anchor;
    anchor.exitStatus = waitFor(
        bench::startTool({"update", TARVEL_MAIN_SAMPLE, "--port", sim.port(), "--time-scale",
                          std::to_string(timeScale), "--trace", trace.string(), "--json"},
                         folder / "anchor.out"));
    // Pauses and timeouts are traced as asked and bytes timed at the line's speed: the
    // floor of a real-time update; the run takes timeScale of it.
    const auto events = bench::readTraceFile(trace);
    if (events.empty()) return anchor;
    anchor.floorMs = bench::floorTime(events).totalMs() * timeScale;
    anchor.spanMs = msBetween(events.front().at, events.back().at);
    return anchor;
}

std::size_t countOf(const std::vector<nlohmann::json>& events, const std::string& port,
                    const std::string& type, const std::string& event = "") {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](const nlohmann::json& e) {
            return e.value("port", "") == port && e.value("type", "") == type &&
                   (event.empty() || e.value("event", "") == event);
        }));
}

// One display of the run: when its simulator was up (its link there), and when the bench
// saw the station's result for it and its "gone".
struct DisplayTimes {
    std::size_t port = 0;
    Steady::time_point ready, result, gone;
    Heard heard;
};

// A watched port: the display on it now and how many have been on it.
struct BenchPort {
    std::string link;
    std::unique_ptr<bench::SimChild> sim;
    std::size_t started = 0;
    DisplayTimes* current = nullptr;
};

struct StationRun {
    double totalMs = 0;
    std::vector<DisplayTimes> displays;
    std::size_t succeeded = 0;
    int exitStatus = -1;
};

StationRun runStation(const fs::path& folder, double timeScale) {
    std::vector<BenchPort> ports(kPorts);
    std::vector<std::string> args{"station",
                                  TARVEL_MAIN_SAMPLE,
                                  "--json",
                                  "--time-scale",
                                  std::to_string(timeScale),
                                  "--gone-after",
                                  "1"};
    for (std::size_t i = 0; i < kPorts; ++i) {
        ports[i].link = (folder / ("port" + std::to_string(i + 1))).string();
        args.insert(args.end(), {"--port", ports[i].link});
    }
    const fs::path output = folder / "station.out";
    const pid_t station = bench::startTool(args, output);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // watching every port
    StationRun run;
    run.displays.reserve(kDisplays);
    auto startDisplay = [&](std::size_t port) {
        BenchPort& p = ports[port];
        run.displays.push_back({port, {}, {}, {}, {}});
        const fs::path transcript =
            folder / ("display" + std::to_string(run.displays.size()) + ".jsonl");
        p.sim =
            std::make_unique<bench::SimChild>(simArguments(folder, p.link, transcript, timeScale));
        p.current = &run.displays.back();
        p.current->ready = Steady::now();
        ++p.started;
    };
    const auto start = Steady::now();
    for (std::size_t i = 0; i < kPorts; ++i) startDisplay(i);
    auto progress = Steady::now();
    for (std::size_t done = 0; done < kDisplays;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto events = jsonLines(output);
        const auto now = Steady::now();
        for (auto& p : ports) {
            if (!p.sim || countOf(events, p.link, "display") < p.started) continue;
            p.current->result = now;
            progress = now;
            if (++done == kDisplays) run.totalMs = msBetween(start, now);
            p.sim.reset();  // pulled: the link goes
        }
        for (std::size_t i = 0; i < kPorts; ++i) {
            BenchPort& p = ports[i];
            if (p.sim || p.started == kDisplays / kPorts) continue;
            if (countOf(events, p.link, "station", "gone") < p.started) continue;
            p.current->gone = now;
            startDisplay(i);
        }
        if (msBetween(progress, Steady::now()) > 60'000) break;  // a port is stuck
    }
    for (const auto& p : ports)
        if (p.sim)
            std::printf("stuck: %s, display %zu of its %zu not updated in 60 s\n", p.link.c_str(),
                        p.started, kDisplays / kPorts);
    kill(station, SIGINT);
    run.exitStatus = waitFor(station);
    for (const auto& e : jsonLines(output))
        if (e.value("type", "") == "display" && e.value("outcome", "") == "success")
            ++run.succeeded;
    for (std::size_t n = 0; n < run.displays.size(); ++n)
        run.displays[n].heard =
            readTranscript(folder / ("display" + std::to_string(n + 1) + ".jsonl"));
    return run;
}

struct Spread {
    double low = 0, high = 0, mean = 0;
};
Spread spreadOf(std::vector<double> values) {
    if (values.empty()) return {};
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return {*low, *high, std::accumulate(values.begin(), values.end(), 0.0) / values.size()};
}

// Between a display's result and the next display's first frame on the same port: the
// station seeing the display go (and the bench pulling it), the bench starting the next
// simulator, the station's first frame to it.
struct HandOvers {
    std::vector<double> toGone, toReady, toFirstFrame;
};
HandOvers handOversOf(const std::vector<DisplayTimes>& displays) {
    HandOvers h;
    for (std::size_t i = 0; i < displays.size(); ++i)
        for (std::size_t j = i + 1; j < displays.size(); ++j) {
            if (displays[j].port != displays[i].port) continue;
            h.toGone.push_back(msBetween(displays[i].result, displays[i].gone));
            h.toReady.push_back(msBetween(displays[i].gone, displays[j].ready));
            h.toFirstFrame.push_back(displays[j].heard.firstHeardMs);
            break;
        }
    return h;
}
}  // namespace

// Optional argument: the time scale of the tool and the simulators (default 1, real speed).
int main(int argc, char** argv) {
    const double timeScale = argc > 1 ? std::stod(argv[1]) : 1.0;
    const fs::path folder = fs::temp_directory_path() / "tarvel_bench_station";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "scenario.json")
        << R"({"start": "on", "modelName": "TVL-5500", "blockWriteMs": 0})";

    // The anchor runs beside the station, on a ninth display: a real-speed run is long.
    Anchor anchor;
    std::thread anchorRun([&] { anchor = measureAnchor(folder, timeScale); });
    const StationRun run = runStation(folder, timeScale);
    anchorRun.join();

    std::vector<double> toUpdate, toUpdateMode, firstFrames;
    for (const DisplayTimes& d : run.displays) {
        if (d.heard.updateStartMs >= 0) toUpdate.push_back(d.heard.answerToUpdateMs());
        if (d.heard.updateModeMs >= 0)
            toUpdateMode.push_back(d.heard.updateModeMs - d.heard.firstAnswerMs);
        firstFrames.push_back(d.heard.firstHeardMs);
    }
    const Spread answer = spreadOf(toUpdate), updateMode = spreadOf(toUpdateMode);
    const HandOvers hand = handOversOf(run.displays);
    const Spread gone = spreadOf(hand.toGone), ready = spreadOf(hand.toReady),
                 first = spreadOf(hand.toFirstFrame), appear = spreadOf(firstFrames);
    const double floorShare = anchor.floorMs * kDisplays / kPorts;
    const double totalRatio = run.totalMs / floorShare;
    std::printf(
        "bundled main sample, --wire-time, time scale %.2f on the tool and the simulators; "
        "%zu displays on %zu pty links, back to back\n",
        timeScale, kDisplays, kPorts);
    std::printf(
        "one display's update floor %.0f ms; a plain update of it %.0f ms, %.4f x its floor "
        "(exit %d)\n",
        anchor.floorMs, anchor.spanMs, anchor.spanMs / anchor.floorMs, anchor.exitStatus);
    std::printf(
        "first answer to first update frame: %.0f..%.0f ms, %.0f..%.0f ms at real speed "
        "(%zu of %zu displays answered first within their update's own discovery)\n",
        answer.low, answer.high, answer.low / timeScale, answer.high / timeScale,
        static_cast<std::size_t>(std::count(toUpdate.begin(), toUpdate.end(), 0.0)),
        toUpdate.size());
    std::printf(
        "first answer to the update mode request (the rest of the discovery, the update's "
        "start pause): %.0f..%.0f ms, %.0f..%.0f ms at real speed\n",
        updateMode.low, updateMode.high, updateMode.low / timeScale, updateMode.high / timeScale);
    std::printf("a display's link there to the station's first frame: %.0f..%.0f ms, mean %.1f\n",
                appear.low, appear.high, appear.mean);
    std::printf(
        "a port between one display's result and the next one's first frame, mean (low..high) "
        "ms: result to gone %.0f (%.0f..%.0f), gone to the next display's link %.0f "
        "(%.0f..%.0f), to its first frame %.0f (%.0f..%.0f)\n",
        gone.mean, gone.low, gone.high, ready.mean, ready.low, ready.high, first.mean, first.low,
        first.high);
    std::printf(
        "total %.0f ms, sum of floors / %zu %.0f ms, ratio %.4f; %zu of %zu succeeded (exit "
        "%d)\n",
        run.totalMs, kPorts, floorShare, totalRatio, run.succeeded, kDisplays, run.exitStatus);
    const bool met = anchor.exitStatus == 0 && run.exitStatus == 0 && run.succeeded == kDisplays &&
                     toUpdate.size() == kDisplays && answer.high / timeScale <= 1000.0 &&
                     totalRatio <= 1.05;
    std::printf(
        "goals: first answer to first update frame <= 1 s at real speed; total <= 1.05 x sum "
        "of floors / %zu: %s\n",
        kPorts, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
