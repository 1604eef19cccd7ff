// Usage: bench_load_image [repetitions]
// Generates a 16 MiB main firmware HEX file in a temporary folder, then times loadImage,
// `objcopy -I ihex -O binary` and `cat FILE > /dev/null` (the I/O floor) on it, best of
// the repetitions each, and prints the rates and the ratios.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "firmware_writer.h"
#include "image/firmware_image.h"
#include "image/load_image.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kPayload = 16 * 1024 * 1024;

double bestSeconds(int repetitions, const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        auto start = Clock::now();
        if (!run()) return -1;
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// Paths here are our own temporary ones, quoted for the shell.
bool shell(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

void report(const char* name, double seconds, double megabytes) {
    std::printf("%-10s %8.1f ms %8.1f MB/s\n", name, seconds * 1e3, megabytes / seconds);
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() /
                   ("tarvel-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    std::string folder = dir.string() + "/";
    std::string name = "BENCH_V107.hex";
    std::size_t size = tarvel::bench::writeMainFirmware(folder + name, kPayload);
    double megabytes = static_cast<double>(size) / 1e6;
    std::printf("file: %.1f MB, %d repetitions, best of each\n", megabytes, repetitions);

    tarvel::FirmwareImage image;
    std::string error;
    double load = bestSeconds(repetitions, [&] {
        tarvel::LoadOutcome outcome = tarvel::loadImage(folder, name, image);
        error = outcome.error;
        return outcome.ok;
    });
    if (load < 0) {
        std::fprintf(stderr, "loadImage failed: %s\n", error.c_str());
        return 1;
    }
    std::string quoted = "'" + folder + name + "'";
    double objcopy = bestSeconds(repetitions, [&] {
        return shell("objcopy -I ihex -O binary " + quoted + " '" + folder + "out.bin'");
    });
    double floor =
        bestSeconds(repetitions, [&] { return shell("cat " + quoted + " > /dev/null"); });
    fs::remove_all(dir);

    std::printf("model %s, version %s\n", image.modelName.c_str(), image.version.c_str());
    report("loadImage", load, megabytes);
    if (objcopy > 0) report("objcopy", objcopy, megabytes);
    if (floor > 0) report("cat", floor, megabytes);
    if (objcopy > 0) std::printf("loadImage/objcopy %.2f (goal <= 0.5)\n", load / objcopy);
    if (floor > 0) std::printf("loadImage/cat     %.2f (goal <= 5)\n", load / floor);
    return 0;
}
