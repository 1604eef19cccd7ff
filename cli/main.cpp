#include <CLI/CLI.hpp>
#include <csignal>

#include "cli/commands.h"
#include "tarvel/build_id.h"

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed output ends no update: its writes fail, and the update goes on.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    CLI::App app{
        "tarvel-flash: reads, plans and writes display firmware images over a serial link"};
    app.set_version_flag("--version", tarvel::versionLine("tarvel-flash"));
    app.require_subcommand(1);
    int exitStatus = 0;
    tarvel::cli::addInfoCommand(app, exitStatus);
    tarvel::cli::addPlanCommand(app, exitStatus);
    tarvel::cli::addDiscoverCommand(app, exitStatus);
    tarvel::cli::addUpdateCommand(app, exitStatus);
    tarvel::cli::addPortsCommand(app, exitStatus);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    return exitStatus;
}
