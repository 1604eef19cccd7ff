// Updates a 1 MiB main firmware image against the simulated display with real line
// timing (--wire-time, 115200 baud, time scale 1) and compares the wall time with the
// floor of wire time plus fixed waits, and the engine's CPU time with the wall time.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "bench_image.h"
#include "floor_time.h"
#include "link/port/clock.h"
#include "link/port/system_port_opener.h"
#include "link/port/tracing_port.h"
#include "link/update_worker.h"
#include "sim_child.h"

namespace {
using namespace tarvel;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Quiet : EngineObserver {};
}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? std::stoul(argv[1]) : 1024 * 1024;
    const auto folder = std::filesystem::temp_directory_path() / "tarvel_bench_update";
    std::filesystem::create_directories(folder);
    bench::writeHexImage(folder / "bench.hex", 0x08000000, bench::benchBytes(size));
    {
        std::ofstream scenario(folder / "scenario.json");
        scenario << R"({"start": "on", "eraseMs": 4000, "blockWriteMs": 0})";
    }
    bench::SimChild sim({"--wire-time", "--scenario", (folder / "scenario.json").string()});
    if (sim.port().empty()) {
        std::fprintf(stderr, "bench_update: the simulator did not start\n");
        return 1;
    }

    UpdateSession session;
    session.settings.portIndex = 5;
    session.portName = "\\\\.\\COM5";  // as discovery leaves it
    session.settings.baudIndex = 2;    // as discovery leaves it
    session.settings.imageFolder = folder.string() + "/";
    session.image.fileName = "bench.hex";
    session.image.kind = MainFirmwareA;

    SystemClock systemClock;
    PauseCountingClock clock(systemClock);
    SystemPortOpener system(PortResolver({{5, sim.port()}}));
    TraceLog log;
    TracingPortOpener opener(system, log);
    Quiet quiet;

    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const UpdateResult result = runUpdate(session, opener, clock, quiet);
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = (cpuSeconds() - cpuBefore) * 1000.0;

    const bench::FloorTime floor = bench::floorTime(log.events(), clock.pausedMs());
    std::printf("image: %zu bytes; result %d\n", size, result);
    if (result != ResultSuccess) log.writeText(std::cout);
    std::printf("wall: %.1f ms\n", wallMs);
    std::printf("floor: %.1f ms (wire %.1f, pauses %.1f, expired reads %.1f)\n", floor.totalMs(),
                floor.wireMs, floor.pauseMs, floor.expiredReadMs);
    std::printf("measured / floor: %.4f (goal <= 1.01)\n", wallMs / floor.totalMs());
    std::printf("cpu: %.1f ms = %.2f %% of wall (goal <= 2 %%)\n", cpuMs, 100.0 * cpuMs / wallMs);
    return result == ResultSuccess ? 0 : 1;
}
