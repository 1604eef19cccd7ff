#pragma once
// Runs tarvel-flash as a real process, with its output collected in files.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hex_fixtures.h"
#include "tests/support/spawn.h"

namespace tarvel::test {

struct ToolRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

inline std::string readWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the program with the arguments; prefix (e.g. setpriv and its options) goes first.
inline ToolRun runProgram(const std::vector<std::string>& command) {
    TempDir dir;
    const auto outFile = (dir.path() / "out").string();
    const auto errFile = (dir.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ToolRun run;
    if (const pid_t pid = spawnCommand(command, &actions); pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readWhole(outFile);
    run.err = readWhole(errFile);
    return run;
}

inline std::string toolExecutable() {
    return TARVEL_BINARY_DIR "/cli/tarvel-flash";
}

inline ToolRun runTool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), toolExecutable());
    return runProgram(arguments);
}

// A settings file mapping every COM number to no device but the ones given.
inline std::filesystem::path portMapOnly(const TempDir& dir,
                                         const std::map<int, std::string>& mapped) {
    std::string ini = "[Ports]\n";
    for (int n = 1; n <= 127; ++n) {
        auto it = mapped.find(n);
        ini += "COM" + std::to_string(n) + "=" +
               (it != mapped.end() ? it->second : (dir.path() / "absent").string()) + "\n";
    }
    return dir.write("tarvel-updater.ini", ini);
}

// tarvel-flash running in the background, its stderr (and stdout, unless given)
// in files, with the signal dispositions and mask of a program started from a shell.
class RunningTool {
  public:
    RunningTool(const TempDir& dir, std::vector<std::string> arguments, int stdoutFd = -1)
        : errFile_(dir.path() / "err"), outFile_(dir.path() / "out") {
        arguments.insert(arguments.begin(), toolExecutable());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
        else
            posix_spawn_file_actions_addopen(&actions, 1, outFile_.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults, none;
        sigemptyset(&defaults);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
        pid_ = spawnCommand(std::move(arguments), &actions, &attributes);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~RunningTool() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Waits until the tool's output holds the text; false when time ran out.
    bool waitForOutput(const std::string& text,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if ((readWhole(outFile_) + err()).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void signal(int s) const { ::kill(pid_, s); }
    // The exit status, or -1 when it did not end in time (or ended by a signal).
    int wait(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    std::string err() const { return readWhole(errFile_); }
    // Standard output, when it went to the file.
    std::string out() const { return readWhole(outFile_); }

  private:
    std::filesystem::path errFile_;
    std::filesystem::path outFile_;
    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace tarvel::test
