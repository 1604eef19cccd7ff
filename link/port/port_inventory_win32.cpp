#include <windows.h>

#include "link/port/port_inventory.h"
#include "link/port/serial_tcp.h"

namespace tarvel {

// Windows keeps a DOS device name for every COM port its drivers created, present or
// held; looking it up opens nothing.
DeviceDescription describeDevice(const std::string& devicePath, const HostFiles&) {
    DeviceDescription description;
    if (isTcpPortName(devicePath)) {
        description.present = true;
        description.kind = DeviceKind::TcpAddress;
        return description;
    }
    const std::string dosName = devicePath.substr(devicePath.find_last_of('\\') + 1);
    char target[512];
    description.present = ::QueryDosDeviceA(dosName.c_str(), target, sizeof target) != 0;
    description.kind = DeviceKind::WindowsPort;
    return description;
}

}  // namespace tarvel
