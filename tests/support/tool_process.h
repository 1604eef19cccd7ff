#pragma once
// Runs tarvel-flash as a real process, with its output collected in files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/hex_fixtures.h"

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
    std::vector<std::string> copies = command;
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ToolRun run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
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

}  // namespace tarvel::test
