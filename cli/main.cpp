#include <CLI/CLI.hpp>
#include <csignal>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/suggestion.h"
#include "tarvel/build_id.h"

namespace {
constexpr const char* kExamples =
    "Examples:\n"
    "  tarvel-flash ports                               list the serial ports and what they are\n"
    "  tarvel-flash info TVL5500_V105.hex               what an image holds, as the wizard shows "
    "it\n"
    "  tarvel-flash discover                            find the display on every port\n"
    "  tarvel-flash update TVL5500_V105.hex --port COM5 write an image to the display on COM5\n"
    "  tarvel-flash update EDID.ddc --port tcp://display-07:5000 --vcom --serial SN123\n"
    "  tarvel-flash plan TVL5500_V105.hex --json        the frames an update would send\n"
    "\n"
    "Environment: TARVEL_PORT is the port discover and update use when no --port is given\n"
    "(--port and --all win over it).\n\n";
}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed output ends no update: its writes fail, and the update goes on.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    CLI::App app{
        "tarvel-flash: reads, plans and writes display firmware images over a serial link"};
    app.set_version_flag("--version", tarvel::versionLine("tarvel-flash"));
    app.require_subcommand(1);
    app.footer(std::string(kExamples) + tarvel::cli::kExitStatusHelp);
    int exitStatus = 0;
    tarvel::cli::addInfoCommand(app, exitStatus);
    tarvel::cli::addPlanCommand(app, exitStatus);
    tarvel::cli::addDiscoverCommand(app, exitStatus);
    tarvel::cli::addUpdateCommand(app, exitStatus);
    tarvel::cli::addPortsCommand(app, exitStatus);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        const std::string suggestion = tarvel::cli::suggestionFor(app, argc, argv);
        if (!suggestion.empty()) {
            std::fprintf(stderr, "tarvel-flash: %s\n", suggestion.c_str());
            return tarvel::cli::ExitUsage;
        }
        app.exit(e);
        return tarvel::cli::ExitUsage;
    }
    return exitStatus;
}
