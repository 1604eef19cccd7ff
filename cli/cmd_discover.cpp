#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/failure_report.h"
#include "cli/fleet.h"
#include "cli/help_text.h"
#include "cli/identity_report.h"
#include "cli/link_options.h"
#include "cli/output_files.h"
#include "cli/port_report.h"
#include "cli/progress_printer.h"
#include "cli/signal_stop.h"
#include "link/discovery.h"

namespace tarvel::cli {
namespace {

constexpr const char* kDiscoverExamples =
    "  tarvel-flash discover                  search every port, switch the display on, read "
    "its model\n"
    "  tarvel-flash discover -p /dev/ttyUSB0  only that port\n"
    "  tarvel-flash discover --all --json     every display on every port, as JSON\n";

struct DiscoverOptions {
    LinkOptions link;
    bool json = false;
    bool allPorts = false;
};

int runDiscover(const DiscoverOptions& options) {
    PortChoice choice = chooseLinkPort(options.link);
    if (!choice.error.empty())
        return commandError("discover", ExitUsage, choice.error, options.json);
    OneDisplayRun run(options.link, choice, options.json);
    const RunFiles files = runFilesOf(options.link, std::nullopt, {}, std::nullopt, false);
    std::string problem = checkRunFiles(files);
    if (problem.empty() && !run.link.openTrace())
        problem = "cannot write the trace to " + files.trace;
    if (!problem.empty()) return commandError("discover", ExitUsage, problem, options.json);
    UpdateSession& session = run.session;
    std::FILE* human = run.human;
    if (run.style.statuses) std::fprintf(human, "Looking for Display...\n");
    Discovery discovery(session, run.opener(), run.link.clock(), run.printer,
                        options.link.configuredRate());
    if (choice.portIndex == 0) discovery.setSearchOrder(searchOrderFor(options.link, choice));
    const bool found = discovery.run() == DiscoveryFound;
    if (found)
        run.printer.completeBar();
    else
        run.printer.finishBar();
    if (run.signals.stoppedBy() != 0)
        return commandError("discover", run.signals.exitStatus(), run.signals.stoppedMessage(),
                            options.json);

    reportPortFailures(discovery.openFailures(), choice, found, stderr);
    int status =
        found ? ExitSuccess : portFailureStatus(discovery.openFailures(), choice.portIndex != 0);
    if (found) {
        printIdentity(session, choice, discovery.switchedOn(), human);
    } else {
        std::fprintf(stderr, "No display found\n");
        for (const std::string& line : probeLines(discovery.probes(), choice))
            std::fprintf(stderr, "  %s\n", line.c_str());
        const FailureReport next = describeNoDisplay(status, choice.portIndex == 0);
        std::fprintf(stderr, "Next step: %s\n", next.advice.c_str());
    }
    if (options.json) {
        Json displays = Json::array();
        if (found)
            displays.push_back(discoveredJson(session, choice.names.asNamed(session.portName),
                                              choice.names.device(session.portName),
                                              discovery.switchedOn()));
        printJsonLine(discoverRecord(status, displays, probesJson(discovery.probes(), choice)));
    }
    return status;
}
}  // namespace

void addDiscoverCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<DiscoverOptions>();
    auto* cmd = app.add_subcommand(
        "discover", "Find the display on the serial ports, switch it on and read its model");
    addLinkOptions(*cmd, options->link);
    cmd->add_flag("--json", options->json, "print what was found as one JSON line (docs/json.md)");
    cmd->add_flag("--all", options->allPorts,
                  "probe every port at once and list every display found");
    cmd->footer(footerText({kDiscoverExamples, kLinkEnvironment}));
    cmd->callback([options, &exitStatus] {
        const bool several = options->allPorts || options->link.ports.size() > 1;
        exitStatus = several ? runDiscoverFleet(options->link, options->allPorts, options->json)
                             : runDiscover(*options);
    });
}

}  // namespace tarvel::cli
