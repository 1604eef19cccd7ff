#include "cli/fleet_ports.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>

#include "link/discovery.h"

namespace tarvel::cli {
namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The port as one --port would choose it: with the settings file's map.
PortChoice chooseOne(const LinkOptions& link, const std::string& text) {
    LinkOptions one = link;
    one.ports = {text};
    return chooseLinkPort(one);
}

FleetPort fleetPort(const std::string& text, PortChoice choice) {
    FleetPort port{text, std::move(choice), text, {}};
    PortResolver resolver(portMapOf(port.choice));
    port.device = resolver.deviceFor(port.choice.portIndex);
    if (PortResolver::comNumberOf(text) && !port.device.empty() && port.device != text)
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

FleetPortList listedPorts(const LinkOptions& link, const std::string& portsFile) {
    std::vector<std::string> texts = link.ports;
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
        PortChoice choice = chooseOne(link, text);
        if (!choice.error.empty()) return {{}, choice.error};
        list.ports.push_back(fleetPort(text, std::move(choice)));
    }
    if (list.ports.empty()) list.error = "the ports file " + portsFile + " names no port";
    return list;
}

FleetPortList everyPresentPort(const LinkOptions& link) {
    FleetPortList present;
    const PortChoice first = chooseOne(link, "COM1");
    if (!first.error.empty()) return {{}, first.error};
    for (const int number : searchOrderFor(link, first)) {
        const std::string text = "COM" + std::to_string(number);
        PortChoice choice = chooseOne(link, text);
        if (!choice.error.empty()) return {{}, choice.error};
        FleetPort port = fleetPort(text, std::move(choice));
        if (isPresent(port.device)) present.ports.push_back(std::move(port));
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
