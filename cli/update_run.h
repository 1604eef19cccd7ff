#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/image_options.h"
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
    int status = 0;
    std::string message;
    std::optional<UpdateResult> result;
    std::vector<PortOpenFailure> openFailures;  // when no display was found
};

// What one display's run tells whoever prints it, as it goes.
class RunListener {
  public:
    virtual ~RunListener() = default;
    virtual void discoveryEnded(const UpdateSession& session, bool found) {
        (void)session;
        (void)found;
    }
    virtual void updateEnded() {}
};

// Loads the image into the session and builds what the update will send, before any port
// is opened, and prints its description: an unusable image never reaches a display, and
// what is sent later is this checked content. An empty message means it is usable.
std::string prepareImage(const UpdateOptions& options, UpdateSession& session,
                         UpdateDownloads& downloads, std::FILE* human);

// One display's update once its image is checked: discovery on its port, the model
// check, the update with the checked downloads and the power-on frames after a success.
RunEnd updateDisplay(const UpdateOptions& options, UpdateSession& session,
                     const UpdateDownloads& downloads, PortOpener& opener, Clock& clock,
                     EngineObserver& observer, RunListener& listener, UpdateStop* stop = nullptr);

// The JSON of one display's run: exit status, message, result, display, image.
nlohmann::json runJson(const RunEnd& end, const UpdateSession& session, const PortChoice& choice);

}  // namespace tarvel::cli
