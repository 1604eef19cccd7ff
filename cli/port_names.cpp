#include "cli/port_names.h"

namespace tarvel::cli {
namespace {
PortResolver::Overrides withNamedOnTop(PortResolver::Overrides map,
                                       const PortResolver::Overrides& named) {
    for (const auto& [number, device] : named) map[number] = device;
    return map;
}
}  // namespace

PortNames::PortNames(const PortResolver::Overrides& settings, PortResolver::Overrides named)
    : resolver_(withNamedOnTop(settings, named)), named_(std::move(named)) {}

std::string PortNames::device(const std::string& portName) const {
    return resolver_.resolve(portName);
}

std::string PortNames::asNamed(const std::string& portName) const {
    const auto number = PortResolver::comNumberOf(portName);
    if (!number) return portName;
    if (auto it = named_.find(*number); it != named_.end()) return it->second;
    return "COM" + std::to_string(*number);
}

std::string PortNames::shown(const std::string& portName) const {
    const std::string named = asNamed(portName);
    const auto number = PortResolver::comNumberOf(portName);
    if (!number || named_.count(*number)) return named;
    const std::string reached = device(portName);
    if (reached.empty() || PortResolver::comNumberOf(reached)) return named;
    return named + " (" + reached + ")";
}

}  // namespace tarvel::cli
