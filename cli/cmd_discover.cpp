#include <cstdio>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/fleet.h"
#include "cli/identity_report.h"
#include "cli/link_options.h"
#include "cli/progress_printer.h"
#include "cli/signal_stop.h"
#include "link/discovery.h"

namespace tarvel::cli {
namespace {

struct DiscoverOptions {
    LinkOptions link;
    bool json = false;
    bool allPorts = false;
};

int runDiscover(const DiscoverOptions& options) {
    PortChoice choice = chooseLinkPort(options.link);
    if (!choice.error.empty()) {
        std::fprintf(stderr, "tarvel-flash discover: %s\n", choice.error.c_str());
        return ExitUsage;
    }
    OneDisplayRun run(options.link, choice, options.json);
    UpdateSession& session = run.session;
    std::FILE* human = run.human;
    std::fprintf(human, "Looking for Display...\n");
    Discovery discovery(session, run.link.opener(), run.link.clock(), run.signals);
    if (options.link.baudIndex)
        discovery.setConfiguredRate(static_cast<std::uint8_t>(*options.link.baudIndex));
    if (choice.portIndex == 0) discovery.setSearchOrder(searchOrderFor(options.link, choice));
    const bool found = discovery.run() == DiscoveryFound;
    run.printer.finishBar();
    if (run.signals.stoppedBy() != 0) {
        std::fprintf(stderr, "%s\n", run.signals.stoppedMessage().c_str());
        return run.signals.exitStatus();
    }

    reportPortFailures(discovery.openFailures(), choice, found, stderr);
    int status =
        found ? ExitSuccess : portFailureStatus(discovery.openFailures(), choice.portIndex != 0);
    if (found) {
        printIdentity(session, choice, discovery.switchedOn(), human);
    } else {
        std::fprintf(stderr, "No display found\n");
        for (const std::string& line : probeLines(discovery.probes(), choice))
            std::fprintf(stderr, "  %s\n", line.c_str());
    }
    if (options.json) {
        nlohmann::json j = found ? identityJson(session, choice) : nlohmann::json::object();
        j["found"] = found;
        if (found) j["switchedOn"] = discovery.switchedOn();
        j["ports"] = probesJson(discovery.probes(), choice);
        j["exitStatus"] = status;
        std::cout << j.dump(2) << std::endl;
    }
    return status;
}
}  // namespace

void addDiscoverCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<DiscoverOptions>();
    auto* cmd = app.add_subcommand(
        "discover", "Find the display on the serial ports, switch it on and read its model");
    addLinkOptions(*cmd, options->link);
    cmd->add_flag("--json", options->json, "print what was found as JSON");
    cmd->add_flag("--all", options->allPorts,
                  "probe every port at once and list every display found");
    cmd->footer(kExitStatusHelp);
    cmd->callback([options, &exitStatus] {
        const bool several = options->allPorts || options->link.ports.size() > 1;
        exitStatus = several ? runDiscoverFleet(options->link, options->allPorts, options->json)
                             : runDiscover(*options);
    });
}

}  // namespace tarvel::cli
