#include "link/system_port_opener.h"

#include <utility>

#include "link/serial_tcp.h"

#ifdef _WIN32
#include "link/serial_win32.h"
#else
#include "link/serial_posix.h"
#endif

namespace tarvel {
namespace {

OpenResult openDevice(const std::string& device, Clock& clock, const HostFiles& files) {
    if (isTcpPortName(device)) return openTcpPort(device, clock);
#ifdef _WIN32
    (void)files;
    return openWin32Port(device, clock);
#else
    return openPosixPort(device, clock, files);
#endif
}

constexpr std::chrono::seconds kReopenWindow{2};

std::optional<OpenError> refusalFor(PortCondition condition, bool allowConsole) {
    switch (condition) {
        case PortCondition::Console:
        case PortCondition::OwnTerminal:
            if (allowConsole) return std::nullopt;
            return OpenError::Console;
        case PortCondition::Busy:
            return OpenError::Busy;
        default:
            return std::nullopt;
    }
}

}  // namespace

SystemPortOpener::SystemPortOpener(PortResolver resolver, PortGuard guard)
    : resolver_(std::move(resolver)), guard_(std::move(guard)) {}

OpenResult SystemPortOpener::open(const std::string& portName, Clock& clock) {
    const std::string device = resolver_.resolve(portName);
    if (device.empty()) {
        return OpenResult{nullptr, OpenError::Absent,
                          portName + ": no device is assigned to this port"};
    }
    // Before the open: opening a tty already raises its handshake lines.
    const auto now = std::chrono::steady_clock::now();
    const bool lookedJustNow = device == lastFree_ && now - lastFreeAt_ < kReopenWindow;
    PortState state =
        queryPortState(device, guard_.files,
                       lookedJustNow ? HolderSearch::LockFilesOnly : HolderSearch::Everywhere);
    if (auto refusal = refusalFor(state.condition, guard_.allowConsole)) {
        OpenResult refused{nullptr, *refusal, device + ": " + state.reason};
        refused.device = device;
        refused.state = std::move(state);
        return refused;
    }
    if (!lookedJustNow) {
        lastFree_ = device;
        lastFreeAt_ = now;
    }
    OpenResult opened = openDevice(device, clock, guard_.files);
    opened.device = device;
    return opened;
}

}  // namespace tarvel
