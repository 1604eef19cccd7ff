#include "link/system_port_opener.h"

#include <utility>

#include "link/serial_tcp.h"

#ifdef _WIN32
#include "link/serial_win32.h"
#else
#include "link/serial_posix.h"
#endif

namespace tarvel {

SystemPortOpener::SystemPortOpener(PortResolver resolver) : resolver_(std::move(resolver)) {}

OpenResult SystemPortOpener::open(const std::string& portName, Clock& clock) {
    const std::string device = resolver_.resolve(portName);
    if (device.empty()) {
        return OpenResult{nullptr, OpenError::Absent,
                          portName + ": no device is assigned to this port"};
    }
    if (isTcpPortName(device)) return openTcpPort(device, clock);
#ifdef _WIN32
    return openWin32Port(device, clock);
#else
    return openPosixPort(device, clock);
#endif
}

}  // namespace tarvel
