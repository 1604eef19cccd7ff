#include <cstdio>

#include "cli/commands.h"

namespace tarvel::cli {

void addDiscoverCommand(CLI::App& app, int& exitStatus) {
    auto* cmd = app.add_subcommand("discover", "not built yet");
    cmd->callback([&exitStatus] {
        std::fprintf(stderr, "tarvel-flash discover: not built yet\n");
        exitStatus = 2;
    });
}

}  // namespace tarvel::cli
