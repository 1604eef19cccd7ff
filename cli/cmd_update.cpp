#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/fleet.h"
#include "cli/help_text.h"
#include "cli/identity_report.h"
#include "cli/link_options.h"
#include "cli/live_screen.h"
#include "cli/output_files.h"
#include "cli/port_report.h"
#include "cli/progress_printer.h"
#include "cli/signal_stop.h"
#include "cli/transfer_progress.h"
#include "cli/update_log.h"
#include "cli/update_run.h"

namespace tarvel::cli {
namespace {

constexpr const char* kUpdateExamples =
    "  tarvel-flash update TVL5500_V105.hex -p COM5      main firmware to the display on COM5\n"
    "  tarvel-flash update TVL5500_V105.hex              search every port for the display\n"
    "  tarvel-flash update TVL5500_VGA.ddc -p tcp://192.0.2.7:4001 --serial SN0001\n"
    "  tarvel-flash update TVL5500_V105.hex --all -j 4 --log fleet.jsonl --json\n";

// Prints one display's run the way the tool always has: the bar, the identity found,
// why the ports could not be opened; the bar of the update itself ends once the display
// is switched on again.
class SingleRunPrinter final : public RunListener {
  public:
    SingleRunPrinter(OneDisplayRun& run, const OutputOptions& output, const PortChoice& choice,
                     TransferMeter& meter, const UpdateDownloads& downloads)
        : run_(run), output_(output), choice_(choice), meter_(meter), downloads_(downloads) {}
    void discoveryEnded(const UpdateSession& session, const Discovery& discovery,
                        bool found) override {
        if (!found) {
            run_.printer.finishBar();
            return;
        }
        run_.printer.completeBar();
        if (run_.style.statuses)
            printIdentity(session, choice_, discovery.switchedOn(), run_.human);
        meter_.begin(session, downloads_);
        run_.printer.trackTransfer(&meter_);
    }
    void updateEnded(bool succeeded) override {
        if (succeeded)
            run_.printer.completeBar();
        else
            run_.printer.finishBar();
        run_.printer.trackTransfer(nullptr);
    }
    void warning(const std::string& text) override {
        run_.screen.note(stderr, painted("tarvel-flash update: warning: " + text, Tone::Warning,
                                         colourOn(output_, stderr)));
    }

  private:
    OneDisplayRun& run_;
    const OutputOptions& output_;
    const PortChoice& choice_;
    TransferMeter& meter_;
    const UpdateDownloads& downloads_;
};

RunEnd runChain(const UpdateOptions& options, OneDisplayRun& run, const PortChoice& choice) {
    UpdateDownloads downloads;
    if (std::string problem =
            prepareImage(options, run.session, downloads, run.style.statuses ? run.human : nullptr);
        !problem.empty())
        return {ExitUnusableImage, "unusable image: " + problem, std::nullopt, {}};
    const RunFiles files =
        runFilesOf(options.link, options.logFile, options.image.file, std::nullopt, false);
    if (std::string problem = checkRunFiles(files); !problem.empty()) return {ExitUsage, problem};
    if (!run.link.openTrace()) return {ExitUsage, "cannot write the trace to " + files.trace};
    if (run.style.statuses) std::fprintf(run.human, "Looking for Display...\n");
    TransferMeter meter(run.opener(), run.link.clock(), run.printer);
    run.signals.estimateFrom(&meter);
    SingleRunPrinter listener(run, options.link.output, choice, meter, downloads);
    RunEnd end = updateDisplay({.options = options,
                                .session = run.session,
                                .choice = choice,
                                .downloads = downloads,
                                .opener = meter.opener(),
                                .clock = meter.clock(),
                                .observer = meter.observer(),
                                .listener = listener,
                                .stop = &run.signals.stop()});
    run.signals.estimateFrom(nullptr);
    if (run.signals.stoppedBy() != 0)
        return stoppedEnd(std::move(end), run.signals.stop(), run.signals.stoppedBy(),
                          run.session.image.kind);
    reportPortFailures(end.openFailures, choice, end.probes.empty(), stderr);
    return end;
}

// Where the run's display was: the port as named and its device; none after a search
// that found nothing.
DisplayRun displayRunOf(const UpdateSession& session, const PortChoice& choice, bool located) {
    if (!located) return {};
    return {choice.names.asNamed(session.portName), choice.names.device(session.portName), {}, {}};
}

int runUpdate(const UpdateOptions& options) {
    PortChoice choice = chooseLinkPort(options.link);
    if (!choice.error.empty()) return commandError("update", ExitUsage, choice.error, options.json);
    OneDisplayRun run(options.link, choice, options.json);
    const UpdateSession& session = run.session;

    const auto started = LogClock::now();
    RunEnd end = runChain(options, run, choice);
    if (end.status == ExitUnusableImage)
        return commandError("update", end.status, end.message, options.json,
                            imageJson(session.image, false));
    // An output file that cannot be used: nothing was tried, nothing to record.
    if (end.status == ExitUsage)
        return commandError("update", end.status, end.message, options.json);
    if (!run.link.writeTrace())
        std::fprintf(stderr, "tarvel-flash update: cannot write the trace: %s\n",
                     options.link.traceFile.c_str());
    printRunEnd(end, choice, run.human, options.link.output);
    DisplayRun where = displayRunOf(session, choice, choice.portIndex != 0 || end.probes.empty());
    where.started = started;
    where.ended = LogClock::now();
    if (options.json) printJsonLine(displayRecord(where, session, end, choice));
    if (options.logFile) appendToLog(*options.logFile, logRecord(where, session, end, choice));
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
    cmd->add_flag("--json", options->json,
                  "print one JSON line per display on standard output (docs/json.md)");
    cmd->add_option("--log", options->logFile,
                    "append one JSON line per display: which firmware it got, and how it ended");
    addFleetOptions(*cmd, *options);
    cmd->footer(footerText({kUpdateExamples, kLinkEnvironment}) + "\n\n" + kVerificationHelp);
    cmd->callback([options, &exitStatus] {
        exitStatus = isFleet(*options) ? runFleet(*options) : runUpdate(*options);
    });
}

}  // namespace tarvel::cli
