#include "cli/identity_report.h"

#include "cli/link_options.h"
#include "cli/port_report.h"

namespace tarvel::cli {
namespace {
const char* styleName(std::uint8_t style) {
    return style == PowStyle ? "POW" : "PON";
}
}  // namespace

void printIdentity(const UpdateSession& session, const PortChoice& choice, bool switchedOn,
                   std::FILE* out) {
    std::fprintf(out, "Display found on %s\n", choice.names.shown(session.portName).c_str());
    if (session.identityState == IdentityModelName)
        std::fprintf(out, "Model: %s\n", session.displayModelId.c_str());
    else
        std::fprintf(out, "Model: not reported (the display may be running its loader)\n");
    if (switchedOn)
        std::fprintf(out, "Switched on with: %s\n", styleName(session.powerCommandStyle));
    else if (session.identityState == IdentityModelName)
        std::fprintf(out, "Power: already on\n");
}

std::string discoveredState(const UpdateSession& session, bool switchedOn) {
    if (session.identityState != IdentityModelName) return "in its loader (no model reported)";
    return switchedOn ? "switched on" : "already on";
}

Json identityJson(const UpdateSession& session) {
    Json j;
    j["model"] = session.identityState == IdentityModelName ? Json(session.displayModelId) : Json();
    j["identity"] = session.identityState == IdentityModelName ? "model name" : "no model name";
    j["powerCommandStyle"] = styleName(session.powerCommandStyle);
    j["answerAddress"] = session.answerAddress;
    j["longSyncAnswer"] = session.longSyncAnswer == 1;
    return j;
}

Json discoveredJson(const UpdateSession& session, const std::string& port,
                    const std::string& device, bool switchedOn) {
    Json j{{"port", port}, {"device", device}};
    j.update(identityJson(session));
    j["switchedOn"] = switchedOn;
    j["displayState"] = discoveredState(session, switchedOn);
    return j;
}

Json discoverRecord(int exitStatus, const Json& displays, const Json& ports) {
    Json j = jsonRecord("discover");
    j["exitStatus"] = exitStatus;
    j["found"] = displays.size();
    j["displays"] = displays;
    j["ports"] = ports;
    return j;
}

}  // namespace tarvel::cli
