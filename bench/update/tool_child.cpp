#include "tool_child.h"

#include <fcntl.h>
#include <spawn.h>

extern char** environ;

namespace tarvel::bench {

pid_t startTool(std::vector<std::string> arguments, const std::filesystem::path& output) {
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

}  // namespace tarvel::bench
