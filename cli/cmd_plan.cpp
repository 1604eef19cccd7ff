#include <cstdio>

#include "cli/commands.h"

namespace tarvel::cli {

void addPlanCommand(CLI::App& app, int& exitStatus) {
    auto* cmd = app.add_subcommand("plan", "not built yet");
    cmd->callback([&exitStatus] {
        std::fprintf(stderr, "tarvel-flash plan: not built yet\n");
        exitStatus = 2;
    });
}

}  // namespace tarvel::cli
