// Usage: bench_load_image [repetitions]
// Generates a 16 MiB main firmware HEX file (47 MB) in a temporary folder, then times
// loadImage, `objcopy -I ihex -O binary` and `cat FILE > /dev/null` (the I/O floor) on it,
// best of the repetitions each, and prints the rates and the ratios. Peak memory is the
// peak resident memory of a child process (ru_maxrss from wait4) that does one load, one
// objcopy or one cat, started from a fresh process so that this one's memory is not
// counted. Then 2 GB files that are no image, first zeros (a sparse file), then
// random bytes, are each loaded once in a child: the time and the peak memory of the
// refusal. Last, the update's downloads are built from the loaded image once. The folder
// is removed at the end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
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

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kPayload = 16 * 1024 * 1024;
constexpr std::uint64_t kRefusedSize = std::uint64_t{2} << 30;
constexpr double kMB = 1e6;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double bestSeconds(int repetitions, const std::function<bool()>& run) {
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        auto start = Clock::now();
        if (!run()) return -1;
        best = std::min(best, secondsSince(start));
    }
    return best;
}

// How a child process ended, and its peak resident memory.
struct ChildRun {
    bool started = false;
    int exitStatus = -1;
    double peakMB = 0;
    double seconds = 0;
};

#if defined(_WIN32)
ChildRun runChild(std::vector<std::string>) {
    return {};
}  // no objcopy or cat, no wait4
ChildRun measureInFreshProcess(const std::string&, std::vector<std::string>) {
    return {};
}
#else
// Runs a program with its output going to `out` (/dev/null when empty), without a shell
// between.
ChildRun runChild(std::vector<std::string> args, const std::string& out = {}) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ChildRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
            run.started = true;
            run.exitStatus = WEXITSTATUS(status);
            run.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / kMB;
        }
    }
    run.seconds = secondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The peak a child reports includes the memory of the process that started it (the
// kernel keeps the larger of the two at exec), and this one holds loaded images: the
// program is run from a fresh copy of this one in its --measure mode, which writes what
// the run took.
ChildRun measureInFreshProcess(const std::string& self, std::vector<std::string> args) {
    const std::string out =
        (fs::temp_directory_path() /
         ("tarvel-bench-run-" + std::to_string(Clock::now().time_since_epoch().count())))
            .string();
    args.insert(args.begin(), {self, "--measure"});
    runChild(args, out);
    ChildRun run;
    if (std::FILE* f = std::fopen(out.c_str(), "r")) {
        int started = 0;
        run.started = std::fscanf(f, "%d %d %lf %lf", &started, &run.exitStatus, &run.peakMB,
                                  &run.seconds) == 4 &&
                      started == 1;
        std::fclose(f);
    }
    fs::remove(out);
    return run;
}
#endif

// The --measure mode: runs the program and writes how it ended, its peak memory and time.
int measure(std::vector<std::string> args) {
    const ChildRun run = runChild(std::move(args));
    std::printf("%d %d %.3f %.6f\n", run.started ? 1 : 0, run.exitStatus, run.peakMB, run.seconds);
    return 0;
}

// One load in a fresh child process: this program again, in its child mode.
ChildRun loadInChild(const std::string& self, const std::string& folder, const std::string& name) {
    return measureInFreshProcess(self, {self, "--load-once", folder, name});
}

// The child mode: exit status 0 when the file loads, 1 when it is refused.
int loadOnce(const std::string& folder, const std::string& name) {
    tarvel::FirmwareImage image;
    return tarvel::loadImage(folder, name, image).ok ? 0 : 1;
}

// A file of random bytes from a fast generator, written in large pieces.
bool writeRandomFile(const std::string& path, std::uint64_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> piece(1 << 19);  // 4 MiB
    bool ok = true;
    for (std::uint64_t written = 0; ok && written < size; written += piece.size() * 8) {
        for (auto& word : piece) word = random();
        ok = std::fwrite(piece.data(), 8, piece.size(), out) == piece.size();
    }
    return std::fclose(out) == 0 && ok;
}

void report(const char* name, double seconds, double megabytes) {
    std::printf("%-10s %8.1f ms %8.1f MB/s\n", name, seconds * 1e3, megabytes / seconds);
}

void reportPeak(const char* name, const ChildRun& run) {
    if (run.started) std::printf("peak memory %-9s %6.1f MB\n", name, run.peakMB);
}

// The peak memory of one load, objcopy and cat of the file, against the goal.
void reportPeaks(const std::string& self, const std::string& folder, const std::string& name) {
    const std::string file = folder + name;
    const ChildRun load = loadInChild(self, folder, name);
    reportPeak("load", load);
    reportPeak("objcopy",
               runChild({"objcopy", "-I", "ihex", "-O", "binary", file, folder + "out.bin"}));
    reportPeak("cat", runChild({"cat", file}));
    const double goal = 1.2 * static_cast<double>(kPayload) / kMB + 10;
    if (load.started)
        std::printf(
            "load peak %.1f MB = %.2f x the payload (goal <= 1.2 x payload + 10 MB = "
            "%.1f MB)\n",
            load.peakMB, load.peakMB * kMB / static_cast<double>(kPayload), goal);
}

// Loads of 2 GB files that are no image: zeros (sparse), then random bytes.
void reportRefused(const std::string& self, const std::string& folder) {
    const std::string name = "not-an-image.img";
    const std::string path = folder + name;
    for (const bool random : {false, true}) {
        const auto start = Clock::now();
        if (random) {
            if (!writeRandomFile(path, kRefusedSize)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                break;
            }
        } else {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (f) std::fclose(f);
            fs::resize_file(path, kRefusedSize);
        }
        const double made = secondsSince(start);
        const ChildRun load = loadInChild(self, folder, name);
        std::printf(
            "2 GB of %-6s made in %.1f s, %s in %.2f s, peak memory %.1f MB (goal <= "
            "30 MB)\n",
            random ? "random" : "zeros", made,
            load.exitStatus == 1   ? "refused"
            : load.exitStatus == 0 ? "LOADED"
                                   : "not run",
            load.seconds, load.peakMB);
        fs::remove(path);
    }
}

// The update's downloads of the loaded image: what they hold against its bytes.
void reportDownloads(const tarvel::FirmwareImage& image) {
    const auto start = Clock::now();
    const tarvel::DownloadsOutcome built = tarvel::buildDownloads(image.kind, *image.content, {});
    const double seconds = secondsSince(start);
    if (!built.ok()) {
        std::fprintf(stderr, "buildDownloads failed: %s\n", built.reason.c_str());
        return;
    }
    const auto& d = built.downloads;
    const std::size_t held =
        d.firmwareFrames.capacity() + d.blockCalls.capacity() * sizeof(tarvel::FirmwareBlockCall);
    std::printf(
        "kept by the load %.2f MiB = %.3f x the payload\n",
        static_cast<double>(image.content->records.bytesHeld()) / 1048576.0,
        static_cast<double>(image.content->records.bytesHeld()) / static_cast<double>(kPayload));
    std::printf("downloads  %8.1f ms, %zu blocks, %.2f MiB held = %.3f x the payload\n",
                seconds * 1e3, d.firmwareBlockCount(), static_cast<double>(held) / 1048576.0,
                static_cast<double>(held) / static_cast<double>(kPayload));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--load-once") == 0) return loadOnce(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "--write-file") == 0)
        return tarvel::bench::writeMainFirmware(argv[2], kPayload) > 0 ? 0 : 1;
    if (argc > 2 && std::strcmp(argv[1], "--measure") == 0)
        return measure(std::vector<std::string>(argv + 2, argv + argc));
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string self = fs::absolute(argv[0]).string();
    fs::path dir = fs::temp_directory_path() /
                   ("tarvel-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    std::string folder = dir.string() + "/";
    std::string name = "BENCH_V107.hex";
    // Written by a child, so that this process stays small for the children it measures.
    runChild({self, "--write-file", folder + name});
    std::error_code noSize;
    const auto size = fs::file_size(folder + name, noSize);
    double megabytes = static_cast<double>(size) / kMB;
    std::printf("file: %.1f MB, payload %.1f MB, %d repetitions, best of each\n", megabytes,
                static_cast<double>(kPayload) / kMB, repetitions);

    // Before this process holds an image of its own, which the kernel would count in the
    // peak of the children it starts.
    reportPeaks(self, folder, name);
    reportRefused(self, folder);

    tarvel::FirmwareImage image;
    std::string error;
    double load = bestSeconds(repetitions, [&] {
        tarvel::LoadOutcome outcome = tarvel::loadImage(folder, name, image);
        error = outcome.error;
        return outcome.ok;
    });
    if (load < 0) {
        std::fprintf(stderr, "loadImage failed: %s\n", error.c_str());
        fs::remove_all(dir);
        return 1;
    }
    std::string file = folder + name;
    auto succeeds = [](std::vector<std::string> args) {
        return runChild(std::move(args)).exitStatus == 0;
    };
    double objcopy = bestSeconds(repetitions, [&] {
        return succeeds({"objcopy", "-I", "ihex", "-O", "binary", file, folder + "out.bin"});
    });
    double floor = bestSeconds(repetitions, [&] { return succeeds({"cat", file}); });

    std::printf("model %s, version %s\n", image.modelName.c_str(), image.version.c_str());
    report("loadImage", load, megabytes);
    if (objcopy > 0) report("objcopy", objcopy, megabytes);
    if (floor > 0) report("cat", floor, megabytes);
    if (objcopy > 0) std::printf("loadImage/objcopy %.2f (goal <= 0.3)\n", load / objcopy);
    if (floor > 0) std::printf("loadImage/cat     %.2f (goal <= 2)\n", load / floor);
    reportDownloads(image);
    fs::remove_all(dir);
    return 0;
}
