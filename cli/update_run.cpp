#include "cli/update_run.h"

#include "cli/edid_record.h"
#include "cli/exit_status.h"
#include "cli/identity_report.h"
#include "cli/live_screen.h"
#include "cli/port_report.h"
#include "cli/signal_stop.h"
#include "cli/transfer_progress.h"
#include "image/image_kind.h"
#include "link/power_on.h"
#include "link/update_worker.h"

namespace tarvel::cli {
namespace {

// Passes everything on and keeps the engine's failure record.
class FailureKeeper final : public EngineObserver {
  public:
    explicit FailureKeeper(EngineObserver& shown) : shown_(shown) {}
    void onStatus(const std::string& text) override { shown_.onStatus(text); }
    void onProgress(int position, int maximum) override { shown_.onProgress(position, maximum); }
    void onFailure(const UpdateFailure& failure) override {
        failure_ = failure;
        shown_.onFailure(failure);
    }
    const std::optional<UpdateFailure>& failure() const { return failure_; }

  private:
    EngineObserver& shown_;
    std::optional<UpdateFailure> failure_;
};

std::size_t firmwareDataBytes(const UpdateDownloads& d) {
    std::size_t bytes = 0;
    for (const FirmwareBlockCall& call : d.blockCalls)
        if (call.frameLength != 0) bytes += call.frameLength - kBlockFrameOverhead;
    return bytes;
}

std::string plural(std::size_t n, const char* one) {
    return thousandsText(n) + " " + one + (n == 1 ? "" : "s");
}

std::size_t updateBlocks(const UpdateDownloads& d) {
    return isMainFirmware(d.kind) ? d.firmwareBlockCount() : d.blockDownloads.size();
}

std::size_t updateDataBytes(const UpdateDownloads& d) {
    return isMainFirmware(d.kind) ? firmwareDataBytes(d) : d.imageSize;
}

int exitStatusFor(UpdateResult result) {
    const ResultInfo& info = lookupResult(result);
    if (info.outcome == ResultOutcome::Success) return ExitSuccess;
    if (info.outcome == ResultOutcome::NoDisplay) return ExitNoDisplay;
    return ExitUpdateFailed;
}
// Another program took the port between discovery and the update's open (or its reopen
// at the loader's rate): the port is in use, as if discovery had found it so.
std::optional<RunEnd> heldPortEnd(const UpdateFailure& failure, UpdateResult result, ImageKind kind,
                                  const std::string& label) {
    if (failure.cause != FailureCause::PortNotOpened || failure.openError != OpenError::Busy)
        return std::nullopt;
    const std::string holder =
        failure.portState ? failure.portState->reason : "in use by another program";
    const bool first = failure.frame == "open";
    RunEnd held{ExitPortInUse,
                label + " is " + holder +
                    (first ? "; nothing was sent to it"
                           : " since the update mode request; nothing more was sent to it"),
                result};
    held.failure = failure;
    held.report = describeFailure(failure, kind, {});
    return held;
}
}  // namespace

std::string outcomeOf(const RunEnd& end) {
    return end.outcome.empty() ? outcomeName(end.status) : end.outcome;
}

RunEnd stoppedEnd(RunEnd end, const UpdateStop& stop, int signal, ImageKind kind) {
    end.status = exitStatusForSignal(signal);
    end.report = describeStop(stop, signalName(signal), kind, end.failure);
    end.message = std::string("Stopped by ") + signalName(signal);
    end.summary.clear();
    return end;
}

std::string successSummary(const UpdateSession& session, const UpdateDownloads& downloads,
                           const std::string& portLabel, std::chrono::duration<double> took) {
    std::string what;
    if (isMainFirmware(downloads.kind))
        what = plural(updateBlocks(downloads), "block") + ", " +
               plural(updateDataBytes(downloads), "byte") + " acknowledged by CRC";
    else if (isEdid(downloads.kind))
        what = plural(updateDataBytes(downloads), "byte") + " of EDID acknowledged";
    else
        what = plural(updateBlocks(downloads), "block") + ", " +
               plural(updateDataBytes(downloads), "byte") + " acknowledged and written to flash";
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f s", took.count());
    return session.image.fileName + " written to " + portLabel + ": " + what + " in " + seconds;
}

std::string prepareImage(const UpdateOptions& options, UpdateSession& session,
                         UpdateDownloads& downloads, std::FILE* human) {
    const LoadOutcome load = loadImageInto(options.image, session);
    if (!load.ok) return imageProblem(options.image.file, load.error);
    DownloadsOutcome built = buildDownloads(session);
    if (!built.ok()) return imageProblem(options.image.file, built.reason);
    downloads = std::move(built.downloads);
    if (human) std::fprintf(human, "%s\n", load.description.c_str());
    return {};
}

namespace {
// Discovery on the display's port, or the search: nothing when a display was found, else
// the end saying why none was. A display discovered already is found.
std::optional<RunEnd> findDisplay(const DisplayUpdate& u) {
    if (u.discovered) {
        u.listener.discoveryEnded(u.session, *u.discovered, true);
        return std::nullopt;
    }
    Discovery discovery(u.session, u.opener, u.clock, u.observer, u.options.link.configuredRate());
    if (u.choice.portIndex == 0) discovery.setSearchOrder(searchOrderFor(u.options.link, u.choice));
    const bool found = discovery.run() == DiscoveryFound;
    u.listener.discoveryEnded(u.session, discovery, found);
    if (found) return std::nullopt;
    const int status =
        portFailureStatus(discovery.openFailures(), u.session.settings.portIndex != 0);
    RunEnd none{status, "No display found", std::nullopt, discovery.openFailures()};
    none.probes = discovery.probes();
    const auto lines = probeLines(none.probes, u.choice);
    none.report = describeNoDisplay(status, u.choice.portIndex == 0);
    none.report.cause = lines.empty() ? "" : lines.front();
    if (lines.size() > 1) none.report.cause += "; " + lines.back();
    return none;
}

// False, with the end filled in, when the display's model refuses the image; under
// --ignore-model the end keeps a warning instead.
bool modelAccepts(const DisplayUpdate& u, RunEnd& end) {
    const UpdateSession& s = u.session;
    if (IsDisplayCompatible(s.image.kind, s.image.modelName, s.identityState, s.displayModelId))
        return true;
    if (!u.options.ignoreModel) {
        end.status = ExitIncompatible;
        end.message = "the display (" + s.displayModelId +
                      ") is not compatible with this firmware update, which is for (" +
                      s.image.modelName + ") only";
        end.report = describeIncompatible(s.displayModelId);
        return false;
    }
    end.warnings.push_back("--ignore-model: writing firmware for " + s.image.modelName +
                           " to a display that reports model " + s.displayModelId);
    u.listener.warning(end.warnings.back());
    return true;
}

// The update itself, then, after a success, the power-on frames spaced as the wizard
// spaces them: its result text (the run's last phase), then its results page's wait.
RunEnd sendImage(const DisplayUpdate& u, RunEnd end) {
    UpdateSession& session = u.session;
    FailureKeeper keeper(u.observer);
    const auto updateStarted = std::chrono::steady_clock::now();
    const UpdateResult result =
        u.stop ? runUpdate(session, u.downloads, u.opener, u.clock, keeper, *u.stop)
               : runUpdate(session, u.downloads, u.opener, u.clock, keeper);
    const ResultInfo& info = lookupResult(result);
    if (info.outcome != ResultOutcome::Success) u.listener.updateEnded(false);
    end.status = exitStatusFor(result);
    end.message = info.statusText;
    end.result = result;
    end.failure = keeper.failure();
    if (info.outcome != ResultOutcome::Success && keeper.failure()) {
        if (auto held = heldPortEnd(*keeper.failure(), result, session.image.kind,
                                    u.choice.names.shown(session.portName))) {
            held->blocks = end.blocks;
            held->bytes = end.bytes;
            held->edid = end.edid;
            held->warnings = end.warnings;
            return *held;
        }
        end.report = describeFailure(*keeper.failure(), session.image.kind,
                                     u.choice.names.device(session.portName));
        return end;
    }
    if (info.outcome == ResultOutcome::Success) {
        end.summary = successSummary(session, u.downloads, u.choice.names.shown(session.portName),
                                     std::chrono::steady_clock::now() - updateStarted);
        u.observer.onStatus(std::string(info.statusText));
        u.clock.sleep(kResultShownFor);
        u.clock.sleep(kPowerOnDelay);
        sendPowerOn(session, u.opener, u.clock);
        end.poweredOn = queryPoweredOn(session, u.opener, u.clock);
        end.report = describeSuccess(session.image.kind, end.poweredOn.value_or(false));
        u.listener.updateEnded(true);
    }
    return end;
}
}  // namespace

RunEnd updateDisplay(const DisplayUpdate& update) {
    if (auto none = findDisplay(update)) return *none;
    RunEnd end;
    end.blocks = updateBlocks(update.downloads);
    end.bytes = updateDataBytes(update.downloads);
    if (isEdid(update.downloads.kind)) end.edid = edidStampJson(update.session, update.downloads);
    if (!modelAccepts(update, end)) return end;
    return sendImage(update, std::move(end));
}

void printRunEnd(const RunEnd& end, const PortChoice& choice, std::FILE* human,
                 const OutputOptions& output) {
    const bool succeeded = end.status == ExitSuccess;
    human = reachableOutput(human);
    std::FILE* out = succeeded ? human : stderr;
    if (!succeeded)
        std::fprintf(out, "%s\n",
                     painted(end.message, Tone::Failure, colourOn(output, out)).c_str());
    for (const std::string& line : probeLines(end.probes, choice))
        std::fprintf(out, "  %s\n", line.c_str());
    if (end.probes.empty() && !end.report.cause.empty())
        std::fprintf(out, "Cause: %s\n", end.report.cause.c_str());
    if (!end.report.displayState.empty())
        std::fprintf(out, "Display: %s\n", end.report.displayState.c_str());
    if (!end.report.advice.empty()) std::fprintf(out, "Next step: %s\n", end.report.advice.c_str());
    if (!end.summary.empty())
        std::fprintf(human, "%s\n",
                     painted(end.summary, Tone::Success, colourOn(output, human)).c_str());
}

}  // namespace tarvel::cli
