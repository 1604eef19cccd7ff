#include "cli/update_run.h"

#include "cli/exit_status.h"
#include "cli/identity_report.h"
#include "link/power_on.h"
#include "link/update_worker.h"

namespace tarvel::cli {
namespace {

int exitStatusFor(UpdateResult result) {
    const ResultInfo& info = lookupResult(result);
    if (info.outcome == ResultOutcome::Success) return ExitSuccess;
    if (info.outcome == ResultOutcome::NoDisplay) return ExitNoDisplay;
    return result == ResultOpenFileFailed ? ExitOpenFileFailed : ExitUpdateFailed;
}
}  // namespace

std::string prepareImage(const UpdateOptions& options, UpdateSession& session,
                         UpdateDownloads& downloads, std::FILE* human) {
    const LoadOutcome load = loadImageInto(options.image, session);
    if (!load.ok) return options.image.file + ": " + load.error;
    DownloadsOutcome built = buildDownloads(session);
    if (!built.ok()) return options.image.file + ": " + built.reason;
    downloads = std::move(built.downloads);
    std::fprintf(human, "%s\n", load.description.c_str());
    return {};
}

RunEnd updateDisplay(const UpdateOptions& options, UpdateSession& session,
                     const UpdateDownloads& downloads, PortOpener& opener, Clock& clock,
                     EngineObserver& observer, RunListener& listener, UpdateStop* stop) {
    Discovery discovery(session, opener, clock, observer);
    const bool found = discovery.run() == DiscoveryFound;
    listener.discoveryEnded(session, found);
    if (!found) {
        const int status =
            portFailureStatus(discovery.openFailures(), session.settings.portIndex != 0);
        return {status, "No display found", std::nullopt, discovery.openFailures()};
    }
    if (!IsDisplayCompatible(session.image.kind, session.image.modelName, session.identityState,
                             session.displayModelId) &&
        !options.ignoreModel)
        return {ExitIncompatible,
                "the display (" + session.displayModelId + ") is not compatible with this " +
                    "firmware update, which is for (" + session.image.modelName +
                    ") only; --ignore-model writes it anyway",
                std::nullopt,
                {}};

    const UpdateResult result = stop ? runUpdate(session, downloads, opener, clock, observer, *stop)
                                     : runUpdate(session, downloads, opener, clock, observer);
    listener.updateEnded();
    const ResultInfo& info = lookupResult(result);
    if (info.outcome == ResultOutcome::Success) {
        // Spaced as the wizard spaces them: its result text, then its results page's wait.
        clock.sleep(kResultShownFor);
        clock.sleep(kPowerOnDelay);
        sendPowerOn(session, opener, clock);
    }
    return {exitStatusFor(result), std::string(info.statusText), result, {}};
}

nlohmann::json runJson(const RunEnd& end, const UpdateSession& session, const PortChoice& choice) {
    nlohmann::json j;
    j["exitStatus"] = end.status;
    j["message"] = end.message;
    if (end.result) {
        const ResultInfo& info = lookupResult(*end.result);
        j["result"] = *end.result;
        j["resultName"] = info.name;
        j["success"] = info.outcome == ResultOutcome::Success;
    } else {
        j["success"] = false;
    }
    if (session.identityState != 2) j["display"] = identityJson(session, choice);
    j["image"] = {{"kind", session.image.kind},
                  {"model", session.image.modelName},
                  {"version", session.image.version}};
    return j;
}

}  // namespace tarvel::cli
