#pragma once
#include <string>
#include <vector>

#include "link/port/port_resolver.h"
#include "link/port/port_state.h"

namespace tarvel {

// What kind of thing a port name reaches.
enum class DeviceKind {
    UsbAdapter,      // a USB serial adapter (ttyUSB, ttyACM)
    OnBoardUart,     // a UART of the machine itself (ttyS)
    PseudoTerminal,  // a pseudo-terminal: a simulator or a serial bridge such as socat
    TcpAddress,      // tcp://HOST:PORT, a device server or the display's Ethernet port
    WindowsPort,     // a COM port as Windows lists it
    OtherDevice,
};

// The USB adapter's own description, as the kernel read it from the device.
struct UsbIdentity {
    std::string vendorId;   // "0403"
    std::string productId;  // "6001"
    std::string manufacturer;
    std::string product;
    std::string serial;
};

struct DeviceDescription {
    bool present = false;  // the device exists and, for a UART, has hardware behind it
    DeviceKind kind = DeviceKind::OtherDevice;
    UsbIdentity usb;  // UsbAdapter only
};

// Looks the device up in the kernel's records (sysfs under files.consoleRoot); opens
// nothing, so listing never disturbs a console or a held port.
DeviceDescription describeDevice(const std::string& devicePath, const HostFiles& files = {});

// One COM number that reaches something present on this machine.
struct PortListing {
    int comNumber = 0;
    std::string device;
    bool fromPortMap = false;  // the settings' port map names the device
    DeviceDescription description;
    PortState state;
};

// Every COM number from 1 to 127 that reaches a present device or an address, in order.
std::vector<PortListing> listPorts(const PortResolver& resolver, const HostFiles& files = {});

// "USB adapter", "on-board UART", ...
std::string deviceKindName(DeviceKind kind);
// "free", "console", "this terminal", "busy", "no permission", "not a serial device", "absent"
std::string portConditionName(PortCondition condition);

}  // namespace tarvel
