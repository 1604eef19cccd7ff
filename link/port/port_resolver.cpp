#include "link/port/port_resolver.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace tarvel {

namespace {

// Where the COM numbers land on a POSIX system: legacy UARTs first, then USB serial
// adapters, then USB modems (CDC ACM), 32 of each.
struct DeviceRange {
    int firstCom;
    int lastCom;
    const char* devicePrefix;
};
constexpr std::array<DeviceRange, 3> kDefaultMap{{
    {1, 32, "/dev/ttyS"},
    {33, 64, "/dev/ttyUSB"},
    {65, 96, "/dev/ttyACM"},
}};

constexpr std::string_view kWindowsDevicePrefix = "\\\\.\\";

bool startsWithCom(std::string_view name) {
    return name.size() > 3 && std::toupper(static_cast<unsigned char>(name[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(name[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(name[2])) == 'M';
}

std::string defaultDevice(int comNumber) {
    for (const DeviceRange& range : kDefaultMap) {
        if (comNumber >= range.firstCom && comNumber <= range.lastCom) {
            return range.devicePrefix + std::to_string(comNumber - range.firstCom);
        }
    }
    return {};
}

}  // namespace

PortResolver::PortResolver(Overrides overrides, PortNaming naming)
    : overrides_(std::move(overrides)), naming_(naming) {}

std::optional<int> PortResolver::comNumberOf(std::string_view portName) {
    if (portName.starts_with(kWindowsDevicePrefix))
        portName.remove_prefix(kWindowsDevicePrefix.size());
    if (!startsWithCom(portName)) return std::nullopt;
    std::string_view digits = portName.substr(3);
    int number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size() || number < 1) {
        return std::nullopt;
    }
    return number;
}

std::string PortResolver::deviceFor(int comNumber) const {
    if (auto it = overrides_.find(comNumber); it != overrides_.end() && !it->second.empty()) {
        return it->second;
    }
    if (naming_ == PortNaming::Windows) {
        return std::string(kWindowsDevicePrefix) + "COM" + std::to_string(comNumber);
    }
    return defaultDevice(comNumber);
}

std::string PortResolver::resolve(std::string_view portName) const {
    if (auto number = comNumberOf(portName)) return deviceFor(*number);
    // Device paths, tcp:// addresses and any other name go to the open unchanged; the
    // open then reports what is wrong with them.
    return std::string(portName);
}

}  // namespace tarvel
