// tarvel-flash station watching 8 pty links while simulated displays (--wire-time) appear
// on them back to back, 32 in all, each started as soon as the station has seen the one
// before it on that port go. Prints, from each display's transcript, the time from its
// first answer (to the station's probe) to the update's first frame, and the total against
// the sum of the 32 update floors divided by 8, the floor measured in the same run from a
// plain tarvel-flash update's trace of one display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include "trace_text.h"

extern char** environ;

namespace {
using namespace tarvel;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr std::size_t kPorts = 8;
constexpr std::size_t kDisplays = 32;
constexpr double kTimeScale = 0.1;  // every delay, pause and byte on the wire 10x shorter

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

pid_t spawnTool(std::vector<std::string> arguments, const fs::path& output) {
    arguments.insert(arguments.begin(), TARVEL_FLASH_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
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
                                      const fs::path& transcript) {
    return {"--wire-time",
            "--time-scale",
            std::to_string(kTimeScale),
            "--scenario",
            (folder / "scenario.json").string(),
            "--link",
            link,
            "--transcript",
            transcript.string()};
}

// From a display's transcript: the first frame it heard (the station's probe begins), its
// first answer, and the update's first frame: the opening loader probe ("03 0A F3") of the
// update's own discovery, the first one heard after that answer.
struct Answered {
    double firstHeardMs = -1;
    double firstAnswerMs = -1;
    double firstUpdateFrameMs = -1;
    double toUpdateMs() const { return firstUpdateFrameMs - firstAnswerMs; }
    double probeMs() const { return firstUpdateFrameMs - firstHeardMs; }
};

Answered readTranscript(const fs::path& file) {
    Answered a;
    for (const auto& entry : jsonLines(file)) {
        const double t = entry["t"];
        if (a.firstHeardMs < 0 && entry["dir"] == "rx") a.firstHeardMs = t;
        if (a.firstAnswerMs < 0 && entry["dir"] == "tx") a.firstAnswerMs = t;
        if (a.firstAnswerMs >= 0 && entry["dir"] == "rx" && entry["hex"] == "03 0A F3") {
            a.firstUpdateFrameMs = t;
            break;
        }
    }
    return a;
}

// One display updated by a plain tarvel-flash update: its floor, scaled as the run is.
struct Anchor {
    double floorMs = 0;
    double spanMs = 0;  // its trace's first event to its last
    int exitStatus = -1;
};

Anchor measureAnchor(const fs::path& folder) {
    const fs::path transcript = folder / "anchor.jsonl";
    const fs::path trace = folder / "anchor.trace";
    bench::SimChild sim(simArguments(folder, (folder / "anchor").string(), transcript));
    Anchor anchor;
    anchor.exitStatus =
        waitFor(spawnTool({"update", TARVEL_MAIN_SAMPLE, "--port", sim.port(), "--time-scale",
                           std::to_string(kTimeScale), "--trace", trace.string(), "--json"},
                          folder / "anchor.out"));
    // Pauses and timeouts are traced as asked and bytes timed at the line's speed: the
    // floor of a real-time update; the run takes kTimeScale of it.
    const auto events = bench::readTraceFile(trace);
    if (events.empty()) return anchor;
    anchor.floorMs = bench::floorTime(events).totalMs() * kTimeScale;
    anchor.spanMs =
        std::chrono::duration<double, std::milli>(events.back().at - events.front().at).count();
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

// A watched port: the display on it now, how many have been on it, and whether the
// station has seen the current one updated and gone.
struct BenchPort {
    std::string link;
    std::unique_ptr<bench::SimChild> sim;
    std::size_t started = 0;
    bool updated = false;
};

struct StationRun {
    double totalMs = 0;
    std::vector<Answered> displays;
    std::size_t succeeded = 0;
    int exitStatus = -1;
};

StationRun runStation(const fs::path& folder) {
    std::vector<BenchPort> ports(kPorts);
    std::vector<std::string> args{"station",
                                  TARVEL_MAIN_SAMPLE,
                                  "--json",
                                  "--time-scale",
                                  std::to_string(kTimeScale),
                                  "--gone-after",
                                  "1"};
    for (std::size_t i = 0; i < kPorts; ++i) {
        ports[i].link = (folder / ("port" + std::to_string(i + 1))).string();
        args.insert(args.end(), {"--port", ports[i].link});
    }
    const fs::path output = folder / "station.out";
    const pid_t station = spawnTool(args, output);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // watching every port
    std::size_t next = 0;
    auto startDisplay = [&](BenchPort& p) {
        const fs::path transcript = folder / ("display" + std::to_string(++next) + ".jsonl");
        p.sim = std::make_unique<bench::SimChild>(simArguments(folder, p.link, transcript));
        ++p.started;
        p.updated = false;
    };
    const auto start = Steady::now();
    for (auto& p : ports) startDisplay(p);
    StationRun run;
    auto progress = Steady::now();
    for (std::size_t done = 0; done < kDisplays;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto events = jsonLines(output);
        for (auto& p : ports) {
            if (!p.sim || p.updated || countOf(events, p.link, "display") < p.started) continue;
            p.updated = true;
            progress = Steady::now();
            ++done;
            if (done == kDisplays) run.totalMs = msSince(start);
            p.sim.reset();  // pulled: the link goes
        }
        for (auto& p : ports) {
            if (p.sim || p.started == kDisplays / kPorts) continue;
            if (countOf(events, p.link, "station", "gone") >= p.started) startDisplay(p);
        }
        if (msSince(progress) > 30'000) break;  // a port is stuck: report what came
    }
    for (const auto& p : ports)
        if (p.sim && !p.updated)
            std::printf("stuck: %s, display %zu of its %zu not updated in 30 s\n", p.link.c_str(),
                        p.started, kDisplays / kPorts);
    kill(station, SIGINT);
    run.exitStatus = waitFor(station);
    for (const auto& e : jsonLines(output))
        if (e.value("type", "") == "display" && e.value("outcome", "") == "success")
            ++run.succeeded;
    for (std::size_t n = 1; n <= next; ++n)
        run.displays.push_back(readTranscript(folder / ("display" + std::to_string(n) + ".jsonl")));
    return run;
}
}  // namespace

int main() {
    const fs::path folder = fs::temp_directory_path() / "tarvel_bench_station";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "scenario.json")
        << R"({"start": "on", "modelName": "TVL-5500", "blockWriteMs": 0})";

    const Anchor anchor = measureAnchor(folder);
    const StationRun run = runStation(folder);

    std::vector<double> toUpdate, probe;
    for (const Answered& d : run.displays) {
        toUpdate.push_back(d.toUpdateMs());
        probe.push_back(d.probeMs());
    }
    std::sort(toUpdate.begin(), toUpdate.end());
    std::sort(probe.begin(), probe.end());
    const double worstToUpdate = toUpdate.empty() ? 0 : toUpdate.back();
    const double probePerDisplay =
        probe.empty() ? 0 : std::accumulate(probe.begin(), probe.end(), 0.0) / probe.size();
    const double floorShare = anchor.floorMs * kDisplays / kPorts;
    const double totalRatio = run.totalMs / floorShare;
    const double probeShare = probePerDisplay * kDisplays / kPorts;
    std::printf(
        "bundled main sample, --wire-time, time scale %.2f on the tool and the "
        "simulators; %zu displays on %zu pty links, back to back\n",
        kTimeScale, kDisplays, kPorts);
    std::printf(
        "one display's update floor %.0f ms; a plain update of it %.0f ms, %.4f x its "
        "floor (exit %d)\n",
        anchor.floorMs, anchor.spanMs, anchor.spanMs / anchor.floorMs, anchor.exitStatus);
    std::printf(
        "first answer to first update frame: %.0f..%.0f ms, %.0f..%.0f ms at real "
        "speed\n",
        toUpdate.empty() ? 0 : toUpdate.front(), worstToUpdate,
        (toUpdate.empty() ? 0 : toUpdate.front()) / kTimeScale, worstToUpdate / kTimeScale);
    std::printf(
        "total %.0f ms, sum of floors / %zu %.0f ms, ratio %.4f; %zu of %zu succeeded "
        "(exit %d)\n",
        run.totalMs, kPorts, floorShare, totalRatio, run.succeeded, kDisplays, run.exitStatus);
    std::printf(
        "the station's own probe before the update's discovery: %.0f ms a display, "
        "%.0f ms of the total (%.3f of the floors / %zu)\n",
        probePerDisplay, probeShare, probeShare / floorShare, kPorts);
    const bool met = anchor.exitStatus == 0 && run.exitStatus == 0 && run.succeeded == kDisplays &&
                     toUpdate.size() == kDisplays && worstToUpdate / kTimeScale <= 1000.0 &&
                     totalRatio <= 1.05;
    std::printf(
        "goals: first answer to first update frame <= 1 s at real speed; total <= "
        "1.05 x sum of floors / %zu: %s\n",
        kPorts, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
