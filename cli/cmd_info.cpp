#include <cstdio>

#include "cli/commands.h"

namespace tarvel::cli {

void addInfoCommand(CLI::App& app, int& exitStatus) {
    auto* cmd = app.add_subcommand("info", "not built yet");
    cmd->callback([&exitStatus] {
        std::fprintf(stderr, "tarvel-flash info: not built yet\n");
        exitStatus = 2;
    });
}

}  // namespace tarvel::cli
