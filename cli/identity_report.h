#pragma once
#include <nlohmann/json.hpp>

#include "cli/port_choice.h"
#include "link/update_session.h"

namespace tarvel::cli {

// What discovery learned about the display, for people and as JSON.
// switchedOn: discovery sent the switch-on command (the display was off).
void printIdentity(const UpdateSession& session, const PortChoice& choice, bool switchedOn,
                   std::FILE* out);
nlohmann::json identityJson(const UpdateSession& session, const PortChoice& choice);

}  // namespace tarvel::cli
