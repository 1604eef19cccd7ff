#include "cli/fleet_ports.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    const std::string portName = "COM" + std::to_string(choice.portIndex);
    FleetPort port{text, std::move(choice), {}, {}};
    port.label = port.choice.names.shown(portName);
    port.device = port.choice.names.device(portName);
    return port;
}

// Whether two devices are one: the same character device (by its number, whatever path
// or link reaches it), the same file, or the same address.
bool sameDevice(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    if (a.rfind("tcp://", 0) == 0 || b.rfind("tcp://", 0) == 0) return a == b;
#ifndef _WIN32
    struct stat first {
    }, second{};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
        S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode))
        return first.st_rdev == second.st_rdev;
#endif
    std::error_code error;
    return a == b || (std::filesystem::equivalent(a, b, error) && !error);
}

// A device named twice would be opened by two of the fleet's runs at once: the second
// would find it held by this very program.
std::string twiceNamed(const std::vector<FleetPort>& ports) {
    for (std::size_t i = 0; i < ports.size(); ++i)
        for (std::size_t j = i + 1; j < ports.size(); ++j)
            if (sameDevice(ports[i].device, ports[j].device))
                return ports[j].label + " is the same device as " + ports[i].label +
                       "; name each display once";
    return {};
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
    if (list.error.empty()) list.error = twiceNamed(list.ports);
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

// Letters, digits, '-' and '.' stay, '/' becomes '_', any other byte (':' and '_' too)
// its %XX: two names that differ anywhere get different files.
std::string traceFileName(const std::string& portText) {
    std::string name;
    for (const char c : portText) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.') {
            name += c;
        } else if (c == '/') {
            name += '_';
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            name += escaped;
        }
    }
    return (name.empty() ? "port" : name) + ".trace";
}

}  // namespace tarvel::cli
