#include "cli/fleet_ports.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

namespace tarvel::cli {
namespace {
constexpr int kHighestComPort = 127;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

FleetPort fleetPort(const std::string& text, PortChoice choice) {
    FleetPort port{text, std::move(choice), text, {}};
    PortResolver resolver(port.choice.overrides);
    port.device = resolver.deviceFor(port.choice.portIndex);
    if (PortResolver::comNumberOf(text) && port.device != text)
        port.label = text + " (" + port.device + ")";
    return port;
}

bool isPresent(const std::string& device) {
    if (device.empty()) return false;
    if (device.rfind("tcp://", 0) == 0) return true;
    std::error_code error;
    return std::filesystem::exists(device, error);
}
}  // namespace

FleetPortList listedPorts(const std::vector<std::string>& ports, const std::string& portsFile) {
    std::vector<std::string> texts = ports;
    if (!portsFile.empty()) {
        std::ifstream in(portsFile);
        if (!in) return {{}, "cannot read the ports file " + portsFile};
        for (std::string line; std::getline(in, line);) {
            std::string port = trimmed(line.substr(0, line.find('#')));
            if (!port.empty()) texts.push_back(port);
        }
    }
    FleetPortList list;
    std::set<std::string> seen;
    for (const std::string& text : texts) {
        if (!seen.insert(text).second) continue;
        PortChoice choice = choosePort(text);
        if (!choice.error.empty()) return {{}, choice.error};
        list.ports.push_back(fleetPort(text, std::move(choice)));
    }
    if (list.ports.empty()) list.error = "the ports file " + portsFile + " names no port";
    return list;
}

std::vector<FleetPort> everyPresentPort() {
    std::vector<FleetPort> present;
    for (int number = 1; number <= kHighestComPort; ++number) {
        const std::string text = "COM" + std::to_string(number);
        FleetPort port = fleetPort(text, choosePort(text));
        if (isPresent(port.device)) present.push_back(std::move(port));
    }
    return present;
}

std::string traceFileName(const std::string& portText) {
    std::string name;
    for (char c : portText) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
        name += plain ? c : '_';
    }
    const auto first = name.find_first_not_of('_');
    return (first == std::string::npos ? "port" : name.substr(first)) + ".trace";
}

}  // namespace tarvel::cli
