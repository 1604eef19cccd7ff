#include "link/port/port_state.h"

namespace tarvel {

// Windows opens a COM port for one program at a time and reports a held port as a
// sharing violation; it has no serial consoles and no lock-file convention.
PortState queryPortState(const std::string&, const HostFiles&, const DeviceHolders*) {
    return {};
}

DeviceHolders DeviceHolders::look(const HostFiles&, std::optional<DeviceNumber>) {
    return {};
}

std::optional<PortHolder> DeviceHolders::holderOf(DeviceNumber) const {
    return std::nullopt;
}

PortLockFile::Outcome PortLockFile::acquire(const std::string&, const HostFiles&) {
    return {};
}

PortLockFile::~PortLockFile() = default;

}  // namespace tarvel
