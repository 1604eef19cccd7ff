#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/link_options.h"
#include "link/discovery.h"
#include "link/observer.h"
#include "link/result_codes.h"
#include "link/update_session.h"

namespace tarvel::cli {

struct UpdateOptions {
    std::string file;
    LinkOptions link;
    std::optional<int> yearIndex;
    std::optional<int> week;
    std::optional<std::string> serial;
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

// Loads and checks the image into the session and prints its description; an empty
// message means it is usable.
std::string prepareImage(const UpdateOptions& options, UpdateSession& session, std::FILE* human);

// One display's update once its image is checked: discovery on its port, the model
// check, the update and the power-on frames after a success.
RunEnd updateDisplay(const UpdateOptions& options, UpdateSession& session, PortOpener& opener,
                     Clock& clock, EngineObserver& observer, RunListener& listener);

// The JSON of one display's run: exit status, message, result, display, image.
nlohmann::json runJson(const RunEnd& end, const UpdateSession& session, const PortChoice& choice);

}  // namespace tarvel::cli
