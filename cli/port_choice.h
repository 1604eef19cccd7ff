#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "cli/port_names.h"
#include "link/port/port_resolver.h"

namespace tarvel::cli {

// Where --port points the engine. The engine only knows COM numbers, so a device path
// or tcp:// address is reached through a resolver override for one COM number.
struct PortChoice {
    std::uint8_t portIndex = 0;         // 0: search COM1..127
    PortResolver::Overrides overrides;  // the device --port named, if it named one
    PortResolver::Overrides settings;   // the settings file's group "Ports"
    std::string error;                  // for people, when the text is no port
    PortNames names;                    // what each port name reaches, from the two maps
};

// The COM number that stands for a device given by path or address.
inline constexpr int kDevicePortNumber = 1;

PortChoice choosePort(const std::optional<std::string>& portOption);

}  // namespace tarvel::cli
