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
#include "cli/transfer_progress.h"
#include "cli/update_log.h"
#include "cli/update_run.h"

namespace tarvel::cli {
namespace {

// Prints one display's run the way the tool always has: the bar, the identity found,
// why the ports could not be opened.
class SingleRunPrinter final : public RunListener {
  public:
    SingleRunPrinter(ProgressPrinter& printer, const PortChoice& choice, std::FILE* human,
                     TransferMeter& meter, const UpdateDownloads& downloads)
        : printer_(printer), choice_(choice), human_(human), meter_(meter), downloads_(downloads) {}
    void discoveryEnded(const UpdateSession& session, const Discovery& discovery,
                        bool found) override {
        printer_.finishBar();
        if (found) printIdentity(session, choice_, discovery.switchedOn(), human_);
        meter_.begin(session, downloads_);
        printer_.trackTransfer(&meter_);
    }
    void updateEnded() override {
        printer_.finishBar();
        printer_.trackTransfer(nullptr);
    }

  private:
    ProgressPrinter& printer_;
    const PortChoice& choice_;
    std::FILE* human_;
    TransferMeter& meter_;
    const UpdateDownloads& downloads_;
};

RunEnd runChain(const UpdateOptions& options, OneDisplayRun& run, const PortChoice& choice) {
    UpdateDownloads downloads;
    if (std::string problem = prepareImage(options, run.session, downloads, run.human);
        !problem.empty())
        return {ExitUnusableImage, "unusable image: " + problem, std::nullopt, {}};
    std::fprintf(run.human, "Looking for Display...\n");
    TransferMeter meter(run.link.opener(), run.link.clock());
    SingleRunPrinter listener(run.printer, choice, run.human, meter, downloads);
    RunEnd end = updateDisplay(options, run.session, choice, downloads, meter.opener(),
                               meter.clock(), run.signals, listener, &run.signals.stop());
    if (run.signals.stoppedBy() != 0)
        return {run.signals.exitStatus(), run.signals.stoppedMessage(), end.result, {}};
    reportPortFailures(end.openFailures, choice, end.probes.empty(), stderr);
    return end;
}

int runUpdate(const UpdateOptions& options) {
    PortChoice choice = chooseLinkPort(options.link);
    if (!choice.error.empty()) {
        std::fprintf(stderr, "tarvel-flash update: %s\n", choice.error.c_str());
        return ExitUsage;
    }
    OneDisplayRun run(options.link, choice, options.json);
    const UpdateSession& session = run.session;

    const auto started = LogClock::now();
    RunEnd end = runChain(options, run, choice);
    if (!run.link.writeTrace())
        std::fprintf(stderr, "cannot write the trace to %s\n", options.link.traceFile.c_str());
    printRunEnd(end, choice, run.human);
    if (options.json) std::cout << runJson(end, session, choice).dump(2) << std::endl;
    if (options.logFile && end.status != ExitUnusableImage)
        appendToLog(
            *options.logFile,
            logRecord(
                {options.link.singlePort().value_or(describePort(session.portName, choice)),
                 deviceOf(session.portName, choice), options.image.file, started, LogClock::now()},
                session, end));
    return end.status;
}
}  // namespace

void addUpdateCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<UpdateOptions>();
    auto* cmd = app.add_subcommand(
        "update", "Write an image (main firmware, sub-micro, MCU board or EDID) to the display");
    addImageOptions(*cmd, options->image);
    addLinkOptions(*cmd, options->link);
    cmd->add_flag("--ignore-model", options->ignoreModel,
                  "write main firmware even to a display whose model does not match");
    cmd->add_flag("--json", options->json, "print the result as JSON on standard output");
    cmd->add_option("--log", options->logFile,
                    "append one JSON line per display: which firmware it got, and how it ended");
    addFleetOptions(*cmd, *options);
    cmd->footer(kExitStatusHelp);
    cmd->callback([options, &exitStatus] {
        exitStatus = isFleet(*options) ? runFleet(*options) : runUpdate(*options);
    });
}

}  // namespace tarvel::cli
