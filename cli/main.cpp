#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/json_records.h"
#include "cli/station.h"
#include "cli/suggestion.h"
#include "tarvel/build_id.h"

namespace {
constexpr const char* kExamples =
    "  tarvel-flash ports                               list the serial ports and what they are\n"
    "  tarvel-flash info TVL5500_V105.hex               what an image holds, as the wizard shows "
    "it\n"
    "  tarvel-flash discover                            find the display on every port\n"
    "  tarvel-flash update TVL5500_V105.hex -p COM5     write an image to the display on COM5\n"
    "  tarvel-flash update EDID.ddc -p tcp://display-07:5000 --vcom --serial SN123\n"
    "  tarvel-flash plan TVL5500_V105.hex --json        the frames an update would send\n"
    "  tarvel-flash help update                         the options of one command\n";

// "tarvel-flash help [COMMAND]" is "tarvel-flash [COMMAND] --help".
std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args.front() == "help") {
        args.erase(args.begin());
        if (args.size() > 1) args.resize(1);
        args.push_back("--help");
    }
    return args;
}

bool isCommand(const CLI::App& app, const std::string& name) {
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->get_name() == name) return true;
    return false;
}

bool asksForJson(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--json") != args.end();
}
}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A closed output ends no update: its writes fail, and the update goes on.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    CLI::App app{"tarvel-flash: reads, plans and writes display firmware images over a serial link",
                 "tarvel-flash"};
    app.set_version_flag("--version", tarvel::versionLine("tarvel-flash"));
    app.require_subcommand(1);
    app.footer(tarvel::cli::footerText({kExamples, tarvel::cli::kLinkEnvironment}) + "\n\n" +
               tarvel::cli::kVerificationHelp);
    int exitStatus = 0;
    tarvel::cli::addInfoCommand(app, exitStatus);
    tarvel::cli::addPlanCommand(app, exitStatus);
    tarvel::cli::addDiscoverCommand(app, exitStatus);
    tarvel::cli::addUpdateCommand(app, exitStatus);
    tarvel::cli::addPortsCommand(app, exitStatus);
    tarvel::cli::addStationCommand(app, exitStatus);
    app.add_subcommand("help", "Show the options of a command: help COMMAND is COMMAND --help");
    std::vector<std::string> args = argumentsOf(argc, argv);
    const bool json = asksForJson(args);
    std::vector<const char*> words{argv[0]};
    for (const std::string& arg : args) words.push_back(arg.c_str());
    // "help NAME" of a command that does not exist says so, as "NAME" alone does.
    if (argc > 2 && std::string(argv[1]) == "help" && !isCommand(app, args.front())) {
        const std::string suggestion = tarvel::cli::suggestionFor(app, 2, words.data());
        std::fprintf(stderr, "tarvel-flash: %s\n", suggestion.c_str());
        return tarvel::cli::ExitUsage;
    }
    try {
        // CLI11 takes the arguments from the back, and uses them up.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);
        const std::string suggestion =
            tarvel::cli::suggestionFor(app, static_cast<int>(words.size()), words.data());
        if (!suggestion.empty())
            std::fprintf(stderr, "tarvel-flash: %s\n", suggestion.c_str());
        else
            app.exit(e);
        if (json)
            tarvel::cli::printJsonLine(tarvel::cli::errorRecord(
                tarvel::cli::ExitUsage, suggestion.empty() ? e.what() : suggestion));
        return tarvel::cli::ExitUsage;
    }
    return exitStatus;
}
