#include "cli/port_choice.h"

#include "link/discovery.h"

namespace tarvel::cli {

PortChoice choosePort(const std::optional<std::string>& portOption) {
    PortChoice choice;
    if (!portOption) return choice;
    const std::string& text = *portOption;
    if (text.empty()) {
        choice.error = "--port needs a port: COMn, a device path or tcp://HOST:PORT";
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
    return choice;
}

}  // namespace tarvel::cli
