// Usage: bench_load_image [repetitions]
// Generates a 16 MiB main firmware HEX file in a temporary folder, then times loadImage,
// `objcopy -I ihex -O binary` and `cat FILE > /dev/null` (the I/O floor) on it, best of
// the repetitions each, and prints the rates and the ratios. Then it builds the update's
// downloads from the same file once and prints what they hold against the image's bytes,
// and the growth of the peak resident memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "firmware_writer.h"
#include "image/load_image.h"
#include "link/update_downloads.h"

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

#if defined(_WIN32)
bool runQuietly(const std::vector<std::string>&) {
    return false;
}  // no objcopy or cat
#else
// Runs a program with its output discarded, without a shell between.
bool runQuietly(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

// Peak resident memory of the process so far, in KiB (0 where unknown).
long peakResidentKib() {
#if defined(_WIN32)
    return 0;
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

// The update's downloads of the file: what they hold against the image's own bytes.
void reportDownloads(const std::string& file, std::uint8_t kind) {
    const long before = peakResidentKib();
    auto reader = tarvel::ByteReader::openFile(file);
    const auto start = Clock::now();
    const tarvel::DownloadsOutcome built = tarvel::buildDownloads(kind, *reader, {});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!built.ok()) {
        std::fprintf(stderr, "buildDownloads failed: %s\n", built.reason.c_str());
        return;
    }
    const auto& d = built.downloads;
    const std::size_t held =
        d.firmwareFrames.capacity() + d.blockCalls.capacity() * sizeof(tarvel::FirmwareBlockCall);
    std::printf("downloads  %8.1f ms, %zu blocks, %.2f MiB held = %.3f x the image's bytes\n",
                seconds * 1e3, d.firmwareBlockCount(), static_cast<double>(held) / 1048576.0,
                static_cast<double>(held) / static_cast<double>(kPayload));
    std::printf("peak resident memory grew by %.1f MiB while they were built\n",
                static_cast<double>(peakResidentKib() - before) / 1024.0);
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
    std::string file = folder + name;
    double objcopy = bestSeconds(repetitions, [&] {
        return runQuietly({"objcopy", "-I", "ihex", "-O", "binary", file, folder + "out.bin"});
    });
    double floor = bestSeconds(repetitions, [&] { return runQuietly({"cat", file}); });

    std::printf("model %s, version %s\n", image.modelName.c_str(), image.version.c_str());
    report("loadImage", load, megabytes);
    if (objcopy > 0) report("objcopy", objcopy, megabytes);
    if (floor > 0) report("cat", floor, megabytes);
    if (objcopy > 0) std::printf("loadImage/objcopy %.2f (goal <= 0.5)\n", load / objcopy);
    if (floor > 0) std::printf("loadImage/cat     %.2f (goal <= 5)\n", load / floor);
    reportDownloads(file, image.kind);
    fs::remove_all(dir);
    return 0;
}
