#include "cli/port_choice.h"

#include <cctype>

#include "link/discovery.h"
#include "link/port/serial_tcp.h"

namespace tarvel::cli {
namespace {
// "COM" and digits (COM0 too, which names no port).
bool looksLikeComName(const std::string& text) {
    if (text.size() < 4) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != "COM"[i]) return false;
    return text.find_first_not_of("0123456789", 3) == std::string::npos;
}
}  // namespace

PortChoice choosePort(const std::optional<std::string>& portOption) {
    PortChoice choice;
    if (!portOption) return choice;
    const std::string& text = *portOption;
    if (text.empty()) {
        choice.error = "--port needs a port: COMn, a device path or tcp://HOST:PORT";
        return choice;
    }
    // A port that can be no port is a usage error, before anything opens.
    if (isTcpPortName(text) && !parseTcpPortName(text)) {
        choice.error = text + ": not a tcp://HOST:PORT address (PORT 1..65535)";
        return choice;
    }
    if (looksLikeComName(text) && !PortResolver::comNumberOf(text)) {
        choice.error = "port " + text + " is outside COM1..COM127";
        return choice;
    }
    if (auto number = PortResolver::comNumberOf(text)) {
        if (*number < 1 || *number > kLastComPort) {
            choice.error = "port " + text + " is outside COM1..COM127";
            return choice;
        }
        choice.portIndex = static_cast<std::uint8_t>(*number);
        return choice;
    }
    choice.portIndex = kDevicePortNumber;
    choice.overrides[kDevicePortNumber] = text;
    choice.names = PortNames({}, choice.overrides);
    return choice;
}

}  // namespace tarvel::cli
