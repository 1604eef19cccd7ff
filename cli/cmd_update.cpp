#include <cstdio>

#include "cli/commands.h"

namespace tarvel::cli {

void addUpdateCommand(CLI::App& app, int& exitStatus) {
    auto* cmd = app.add_subcommand("update", "not built yet");
    cmd->callback([&exitStatus] {
        std::fprintf(stderr, "tarvel-flash update: not built yet\n");
        exitStatus = 2;
    });
}

}  // namespace tarvel::cli
