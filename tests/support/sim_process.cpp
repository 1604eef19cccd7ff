#ifndef _WIN32
#include "tests/support/sim_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>

#include "sim/display_fleet.h"
#include "tests/support/spawn.h"

namespace tarvel::test {
namespace {
constexpr int kStartTimeoutMs = 10000;

// The next line the process writes, or empty when none comes in time.
std::string readLine(int fd) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(fd, &c, 1) != 1) return {};
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

std::string SimProcess::executable() {
    return TARVEL_BINARY_DIR "/sim/tarvel-display-sim";
}

SimProcess::SimProcess(std::vector<std::string> arguments)
    : dumpPath_(dir_.path() / "flash.bin"), transcriptPath_(dir_.path() / "transcript.jsonl") {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == "--count") count_ = std::stoi(arguments[i + 1]);
    std::vector<std::string> all{executable()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.insert(all.end(),
               {"--flash-dump", dumpPath_.string(), "--transcript", transcriptPath_.string()});

    int out[2];
    if (pipe(out) != 0) {
        startError_ = "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_ = spawnCommand(all, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (pid_ < 0) {
        startError_ = "cannot start " + all[0];
    } else {
        for (int i = 0; i < count_; ++i) {
            std::string path = readLine(out[0]);
            if (path.empty()) break;
            portPaths_.push_back(path);
        }
        if (static_cast<int>(portPaths_.size()) == count_)
            portPath_ = portPaths_.front();
        else
            startError_ = "not every port path from " + all[0];
    }
    ::close(out[0]);
}

SimProcess::~SimProcess() {
    stop();
}

int SimProcess::stop() {
    if (pid_ < 0) return status_;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

void SimProcess::switchMains(bool on) {
    if (pid_ > 0) ::kill(pid_, on ? SIGUSR2 : SIGUSR1);
}

std::filesystem::path SimProcess::displayFile(const std::filesystem::path& file,
                                              int display) const {
    return sim::numberedFile(file, display, count_);
}

std::vector<std::uint8_t> SimProcess::flashDump(int display) const {
    std::string bytes = readText(displayFile(dumpPath_, display));
    return {bytes.begin(), bytes.end()};
}

nlohmann::json SimProcess::summary(int display) const {
    std::filesystem::path file = displayFile(dumpPath_, display);
    file += ".json";
    return nlohmann::json::parse(readText(file), nullptr, false);
}

std::vector<nlohmann::json> SimProcess::transcript(int display) const {
    std::vector<nlohmann::json> lines;
    std::istringstream in(readText(displayFile(transcriptPath_, display)));
    // Read while the simulator runs, the last line may be only partly written yet.
    for (std::string line; std::getline(in, line);)
        if (auto parsed = nlohmann::json::parse(line, nullptr, false); !parsed.is_discarded())
            lines.push_back(std::move(parsed));
    return lines;
}

std::filesystem::path SimProcess::writeScenario(const TempDir& dir,
                                                const nlohmann::json& scenario) {
    return dir.write("scenario.json", scenario.dump(2));
}

}  // namespace tarvel::test
#endif
