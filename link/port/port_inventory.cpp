#include "link/port/port_inventory.h"

#include "link/port/serial_tcp.h"

namespace tarvel {

std::vector<PortListing> listPorts(const PortResolver& resolver, const HostFiles& files) {
    constexpr int kLastComNumber = 127;
    std::vector<PortListing> ports;
    const DeviceHolders holders = DeviceHolders::look(files);  // one look for every port
    for (int n = 1; n <= kLastComNumber; ++n) {
        PortListing port;
        port.comNumber = n;
        port.device = resolver.deviceFor(n);
        if (port.device.empty()) continue;
        port.fromPortMap = resolver.overrides().count(n) != 0;
        port.description = describeDevice(port.device, files);
        if (!port.description.present) continue;
        port.state = queryPortState(port.device, files, &holders);
        ports.push_back(std::move(port));
    }
    return ports;
}

std::string deviceKindName(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::UsbAdapter:
            return "USB adapter";
        case DeviceKind::OnBoardUart:
            return "on-board UART";
        case DeviceKind::PseudoTerminal:
            return "pseudo-terminal";
        case DeviceKind::TcpAddress:
            return "TCP address";
        case DeviceKind::WindowsPort:
            return "COM port";
        case DeviceKind::OtherDevice:
            break;
    }
    return "serial device";
}

std::string portConditionName(PortCondition condition) {
    switch (condition) {
        case PortCondition::Free:
            return "free";
        case PortCondition::Console:
            return "console";
        case PortCondition::OwnTerminal:
            return "this terminal";
        case PortCondition::Busy:
            return "busy";
        case PortCondition::NoPermission:
            return "no permission";
        case PortCondition::NotSerial:
            return "not a serial device";
        case PortCondition::Absent:
            return "absent";
    }
    return "free";
}

}  // namespace tarvel
