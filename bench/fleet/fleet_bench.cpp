// Updates 1, 4, 16, 32 and 64 simulated displays at once with tarvel-flash (half on
// pseudo-terminals, half on TCP ports; --wire-time, time scale 1) with a 64 KiB main
// firmware built from the bundled sample, and prints for each count the wall time and
// its ratio to the one-display wall time of the same run, each display's time against
// its own floor (from its trace), the tool's CPU time per display and its peak memory.
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_image.h"
#include "floor_time.h"
#include "sim_child.h"
#include "tool_child.h"
#include "trace_text.h"

namespace {
using namespace tarvel;
namespace fs = std::filesystem;

constexpr std::size_t kImageBytes = 64 * 1024;

// The sample's records (its model name and version stay where they are) with data
// records after its last byte, up to kImageBytes of firmware in all.
fs::path writeImage(const fs::path& folder) {
    std::ifstream in(TARVEL_MAIN_SAMPLE);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    // The sample ends with its start segment record and the end record.
    const std::vector<std::string> tail(lines.end() - 2, lines.end());
    lines.resize(lines.size() - 2);
    constexpr std::uint32_t kSampleEnd = 0x00610800;  // the sample's 34816 bytes from 0x600000
    constexpr std::size_t kSampleBytes = 34816;
    const fs::path file = folder / "fleet.hex";
    std::ofstream out(file, std::ios::binary);
    for (const auto& l : lines) out << l;
    out << bench::hexDataRecords(kSampleEnd, bench::benchBytes(kImageBytes - kSampleBytes));
    for (const auto& l : tail) out << l;
    return file;
}

struct ToolRun {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMegabytes = 0;
    int exitStatus = -1;
};

ToolRun runTool(std::vector<std::string> arguments, const fs::path& output) {
    ToolRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench::startTool(std::move(arguments), output);
    if (pid <= 0) return run;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A display's time from its trace's first event to its last, against its floor.
double ratioToFloor(const fs::path& trace) {
    const auto events = bench::readTraceFile(trace);
    if (events.empty()) return 0;
    const double spanMs =
        std::chrono::duration<double, std::milli>(events.back().at - events.front().at).count();
    return spanMs / bench::floorTime(events).totalMs();
}

struct Measured {
    std::size_t displays = 0;
    ToolRun tool;
    std::vector<double> ratios;
};

Measured updateDisplays(std::size_t count, const fs::path& folder, const fs::path& image,
                        const fs::path& scenario) {
    const std::size_t onPty = count == 1 ? 1 : count / 2;
    const std::size_t onTcp = count - onPty;
    const std::vector<std::string> common{"--wire-time", "--scenario", scenario.string()};
    auto withCount = [&](std::size_t n, std::vector<std::string> extra) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--count", std::to_string(n)});
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    bench::SimChild ptys(withCount(onPty, {}), onPty);
    std::unique_ptr<bench::SimChild> tcps;
    if (onTcp > 0)
        tcps = std::make_unique<bench::SimChild>(withCount(onTcp, {"--tcp", "0"}), onTcp);

    const fs::path traces = folder / ("traces" + std::to_string(count));
    fs::remove_all(traces);
    std::vector<std::string> args{"update", image.string(), "--trace", traces.string(), "--json"};
    std::vector<std::string> ports = ptys.ports();
    if (tcps) ports.insert(ports.end(), tcps->ports().begin(), tcps->ports().end());
    for (const auto& port : ports) args.insert(args.end(), {"--port", port});
    if (count == 1) args[3] = (folder / "traces1.trace").string();  // one port: one file

    Measured m{count, runTool(args, folder / "out.json"), {}};
    if (count == 1) {
        m.ratios.push_back(ratioToFloor(args[3]));
    } else {
        for (const auto& entry : fs::directory_iterator(traces))
            m.ratios.push_back(ratioToFloor(entry.path()));
    }
    return m;
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> counts{1, 4, 16, 32, 64};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i) counts.push_back(std::stoul(argv[i]));
        if (counts.front() != 1) counts.insert(counts.begin(), 1);  // the anchor
    }
    const fs::path folder = fs::temp_directory_path() / "tarvel_bench_fleet";
    fs::create_directories(folder);
    const fs::path image = writeImage(folder);
    const fs::path scenario = folder / "scenario.json";
    std::ofstream(scenario) << R"({"start": "on", "modelName": "TVL-5500", "blockWriteMs": 0})";

    std::printf("%zu KiB main firmware, --wire-time, displays half on ptys, half on TCP\n",
                kImageBytes / 1024);
    std::printf("%8s %10s %9s %17s %15s %9s  %s\n", "displays", "wall ms", "/wall(1)",
                "display/floor", "cpu/display", "peak MB", "exit");
    double anchor = 0;
    bool goalsMet = true;
    for (std::size_t count : counts) {
        const Measured m = updateDisplays(count, folder, image, scenario);
        if (count == 1) anchor = m.tool.wallMs;
        const auto [low, high] = std::minmax_element(m.ratios.begin(), m.ratios.end());
        const double cpuShare = 100.0 * m.tool.cpuMs / static_cast<double>(count) / m.tool.wallMs;
        const double wallRatio = m.tool.wallMs / anchor;
        std::printf("%8zu %10.0f %9.4f %8.4f..%-7.4f %13.3f %% %9.1f  %d\n", count, m.tool.wallMs,
                    wallRatio, m.ratios.empty() ? 0 : *low, m.ratios.empty() ? 0 : *high, cpuShare,
                    m.tool.peakMegabytes, m.tool.exitStatus);
        const bool met = m.tool.exitStatus == 0 && m.ratios.size() == count &&
                         (m.ratios.empty() || *high <= 1.01) && cpuShare <= 0.5 &&
                         m.tool.peakMegabytes <= 20.0 + static_cast<double>(count) &&
                         (count != 32 || wallRatio <= 1.05);
        goalsMet = goalsMet && met;
    }
    std::printf(
        "goals: wall(32) <= 1.05 x wall(1); every display <= 1.01 x its floor; cpu <= "
        "0.5 %% of a core per display; peak <= 20 MB + 1 MB per display: %s\n",
        goalsMet ? "met" : "NOT met");
    return goalsMet ? 0 : 1;
}
