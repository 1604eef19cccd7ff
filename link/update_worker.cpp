#include "link/update_worker.h"

#include "link/image_precheck.h"
#include "link/worker_context.h"

namespace tarvel {
namespace {
constexpr Millis kStartWait{1500};
constexpr int kProgressRange = 100;
}  // namespace

UpdateResult RunUpdate(UpdateSession& session, PortOpener& opener, Clock& clock,
                       EngineObserver& observer) {
    WorkerContext context(session, opener, clock, observer);
    context.progress.reset(kProgressRange);
    context.pause(kStartWait);
    context.status("Initial...");
    // The whole file is read before the port is opened: a file that would fail half-way
    // must not leave a display with its flash erased.
    if (PrecheckOutcome check = precheckImage(session); !check.ok()) return check.failure;
    const std::uint8_t kind = session.image.kind;
    if (isEdid(kind)) return runEdidSequence(context);
    if (isSubMicroFamily(kind)) return runSubMicroSequence(context);
    return runMainFirmwareSequence(context);
}

}  // namespace tarvel
