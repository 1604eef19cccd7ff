#pragma once
#include "cli/json_records.h"
#include "cli/port_choice.h"
#include "link/update_session.h"

namespace tarvel::cli {

// What discovery learned about the display, for people and as JSON.
// switchedOn: discovery sent the switch-on command (the display was off).
void printIdentity(const UpdateSession& session, const PortChoice& choice, bool switchedOn,
                   std::FILE* out);
// The display's identity: model (null when none was read), identity ("model name" or "no
// model name": in its loader), power command style, answer address, long sync answer.
Json identityJson(const UpdateSession& session);

// What discovery left the display as: "switched on", "already on", or "in its loader (no
// model reported)".
std::string discoveredState(const UpdateSession& session, bool switchedOn);

// One display discovery found, for the discover record: port (as named), device, identity,
// whether discovery switched it on, and the state it left it in.
Json discoveredJson(const UpdateSession& session, const std::string& port,
                    const std::string& device, bool switchedOn);
// The discover record: how many displays were found, each of them, every port tried.
Json discoverRecord(int exitStatus, const Json& displays, const Json& ports);

}  // namespace tarvel::cli
