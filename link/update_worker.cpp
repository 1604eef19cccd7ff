#include "link/update_worker.h"

#include "link/worker_context.h"

namespace tarvel {
namespace {
constexpr Millis kStartWait{1500};
constexpr const char* kInitialStatus = "Initial...";
constexpr int kProgressRange = 100;

UpdateResult chooseSequence(WorkerContext& context) {
    const ImageKind kind = context.kind();
    if (isEdid(kind)) return runEdidSequence(context);
    if (isSubMicroFamily(kind)) return runSubMicroSequence(context);
    return runMainFirmwareSequence(context);
}

UpdateResult runSequence(WorkerContext& context) {
    const UpdateResult result = chooseSequence(context);
    if (lookupResult(result).outcome != ResultOutcome::Success)
        context.observer.onFailure(context.failure());
    return result;
}

// The bar starts empty, and the display gets a moment before the first frame.
void start(Clock& clock, EngineObserver& observer) {
    observer.onProgress(0, kProgressRange);
    clock.sleep(kStartWait);
    observer.onStatus(kInitialStatus);
}
}  // namespace

UpdateResult runUpdate(UpdateSession& session, PortOpener& opener, Clock& clock,
                       EngineObserver& observer) {
    start(clock, observer);
    // The whole file is read before the port is opened: a file that would fail half-way
    // must not leave a display with its flash erased.
    const DownloadsOutcome built = buildDownloads(session);
    if (!built.ok()) {
        UpdateFailure failure;
        failure.cause = FailureCause::ImageUnusable;
        failure.frame = "image";
        failure.detail = built.reason;
        observer.onFailure(failure);
        return built.failure;
    }
    UpdateStop never;
    WorkerContext context(session, built.downloads, opener, clock, observer, never);
    return runSequence(context);
}

UpdateResult runUpdate(UpdateSession& session, const UpdateDownloads& downloads, PortOpener& opener,
                       Clock& clock, EngineObserver& observer) {
    UpdateStop never;
    return runUpdate(session, downloads, opener, clock, observer, never);
}

UpdateResult runUpdate(UpdateSession& session, const UpdateDownloads& downloads, PortOpener& opener,
                       Clock& clock, EngineObserver& observer, UpdateStop& stop) {
    start(clock, observer);
    WorkerContext context(session, downloads, opener, clock, observer, stop);
    return runSequence(context);
}

PauseSchedule pauseSchedule(const UpdateSession& session, const UpdateDownloads& downloads) {
    PauseSchedule schedule{{"", kStartWait}};
    const PauseSchedule sequence = isEdid(downloads.kind) ? edidSequencePauses(session)
                                   : isSubMicroFamily(downloads.kind)
                                       ? subMicroSequencePauses(session, downloads)
                                       : mainFirmwareSequencePauses(session, downloads);
    schedule.push_back({kInitialStatus, sequence.front().pauses});
    schedule.insert(schedule.end(), sequence.begin() + 1, sequence.end());
    return schedule;
}

Millis scheduledPauses(const UpdateSession& session, const UpdateDownloads& downloads) {
    Millis all{0};
    for (const PhasePauses& phase : pauseSchedule(session, downloads)) all += phase.pauses;
    return all;
}

}  // namespace tarvel
