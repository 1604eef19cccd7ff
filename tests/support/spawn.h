#pragma once
// Starting a program as a child process of the test.
#ifndef _WIN32
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tarvel::test {

// Starts the command (a path, or a name looked up on PATH) with the test's environment and
// the file actions and attributes given; the child's id, or -1 when it could not start.
inline pid_t spawnCommand(std::vector<std::string> command,
                          const posix_spawn_file_actions_t* actions = nullptr,
                          const posix_spawnattr_t* attributes = nullptr) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], actions, attributes, argv.data(), environ) != 0) return -1;
    return pid;
}

}  // namespace tarvel::test
#endif
