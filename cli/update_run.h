#pragma once
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/failure_report.h"
#include "cli/image_options.h"
#include "cli/json_records.h"
#include "cli/link_options.h"
#include "link/discovery.h"
#include "link/observer.h"
#include "link/result_codes.h"
#include "link/update_downloads.h"
#include "link/update_session.h"

namespace tarvel::cli {

struct UpdateOptions {
    ImageOptions image;
    LinkOptions link;
    bool ignoreModel = false;
    bool json = false;
    std::optional<std::string> logFile;
    // Several displays at once.
    std::optional<std::string> portsFile;
    bool allPorts = false;
    int jobs = 0;  // 0: all at once
};

// How one display's run ended, for the exit status, the last lines and the JSON.
struct RunEnd {
    RunEnd() = default;
    RunEnd(int status, std::string message, std::optional<UpdateResult> result = std::nullopt,
           std::vector<PortOpenFailure> openFailures = {})
        : status(status),
          message(std::move(message)),
          result(result),
          openFailures(std::move(openFailures)) {}

    int status = 0;
    std::string message;
    std::optional<UpdateResult> result;
    std::vector<PortOpenFailure> openFailures;  // when no display was found
    std::vector<PortProbe> probes;              // when no display was found: every port tried
    // A failed update: what the engine saw. For every ending: the words for it.
    std::optional<UpdateFailure> failure;
    FailureReport report;
    // "not started" for a display a signal stopped before its turn; else empty, and the
    // outcome follows from the status (outcomeName).
    std::string outcome;
    std::vector<std::string> warnings;  // e.g. a model check that --ignore-model overrode
    // A successful update: the last line, and whether the display said it is on afterwards.
    std::string summary;
    std::optional<bool> poweredOn;
    // What the update was to write: its blocks and data bytes; for an EDID the stamp.
    std::size_t blocks = 0;
    std::size_t bytes = 0;
    std::optional<Json> edid;
};

// "success", "failed", ..., "not started".
std::string outcomeOf(const RunEnd& end);

// The ending of a run a signal stopped (as 128 + the signal), keeping what it had found.
RunEnd stoppedEnd(RunEnd end, const UpdateStop& stop, int signal, ImageKind kind);

// "TVL5500_V105.hex written to COM5 (/dev/ttyUSB0): 17 blocks, 67,584 bytes acknowledged
// by CRC in 52.3 s"
std::string successSummary(const UpdateSession& session, const UpdateDownloads& downloads,
                           const std::string& portLabel, std::chrono::duration<double> took);

// What one display's run tells whoever prints it, as it goes.
class RunListener {
  public:
    virtual ~RunListener() = default;
    virtual void discoveryEnded(const UpdateSession& session, const Discovery& discovery,
                                bool found) {
        (void)session;
        (void)discovery;
        (void)found;
    }
    // The update, and after a success the power-on, is over.
    virtual void updateEnded(bool succeeded) { (void)succeeded; }
    // Something the user should know, which does not stop the run.
    virtual void warning(const std::string& text) { (void)text; }
};

// Loads the image into the session and builds what the update will send, before any port
// is opened, and prints its description (unless human is null): an unusable image never reaches a
// display, and what is sent later is this checked content. An empty message means it is usable.
std::string prepareImage(const UpdateOptions& options, UpdateSession& session,
                         UpdateDownloads& downloads, std::FILE* human);

// What one display's update works with: the run's options, the display's session and
// port, the checked downloads, the link (opener and clock), who hears the engine and the
// run, and the stop that ends it between frames (none: it is never stopped).
struct DisplayUpdate {
    const UpdateOptions& options;
    UpdateSession& session;
    const PortChoice& choice;
    const UpdateDownloads& downloads;
    PortOpener& opener;
    Clock& clock;
    EngineObserver& observer;
    RunListener& listener;
    UpdateStop* stop = nullptr;
    // A discovery that has just found the display on this port, into a session whose
    // DisplayIdentity the session above holds (the station's watch): the update goes on
    // from it instead of discovering the display again. None: discovery comes first.
    const Discovery* discovered = nullptr;
};

// One display's update once its image is checked: discovery on its port (unless it was
// discovered already), the model check, the update with the checked downloads and the
// power-on frames after a success.
RunEnd updateDisplay(const DisplayUpdate& update);

// The last lines of one display's run: on success the display's state, what it needs next
// and the summary (to human; the status text was shown as the update's last phase);
// otherwise the status text, the cause, the display's state and the next step (to stderr).
void printRunEnd(const RunEnd& end, const PortChoice& choice, std::FILE* human,
                 const OutputOptions& output);

}  // namespace tarvel::cli
