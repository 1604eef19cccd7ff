#include "cli/identity_report.h"

#include "cli/link_options.h"

namespace tarvel::cli {
namespace {
const char* styleName(std::uint8_t style) {
    return style == PowStyle ? "POW" : "PON";
}
}  // namespace

void printIdentity(const UpdateSession& session, const PortChoice& choice, bool switchedOn,
                   std::FILE* out) {
    std::fprintf(out, "Display found on %s\n", describePort(session.portName, choice).c_str());
    if (session.identityState == 1)
        std::fprintf(out, "Model: %s\n", session.displayModelId.c_str());
    else
        std::fprintf(out, "Model: not reported (the display may be running its loader)\n");
    if (switchedOn)
        std::fprintf(out, "Switched on with: %s\n", styleName(session.powerCommandStyle));
    else if (session.identityState == IdentityModelName)
        std::fprintf(out, "Power: already on\n");
}

nlohmann::json identityJson(const UpdateSession& session, const PortChoice& choice) {
    nlohmann::json j;
    j["port"] = describePort(session.portName, choice);
    j["portName"] = session.portName;
    j["identityState"] = session.identityState;
    if (session.identityState == 1) j["model"] = session.displayModelId;
    j["powerCommandStyle"] = styleName(session.powerCommandStyle);
    j["answerAddress"] = session.answerAddress;
    j["longSyncAnswer"] = session.longSyncAnswer == 1;
    return j;
}

}  // namespace tarvel::cli
