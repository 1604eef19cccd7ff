#include "link/port/system_port_opener.h"

#include <filesystem>
#include <utility>

#include "link/port/serial_tcp.h"

#ifdef _WIN32
#include "link/port/serial_win32.h"
#else
#include "link/port/serial_posix.h"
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

// How long one look through the process table serves the first opens of other devices.
constexpr std::chrono::seconds kSharedLookLife{1};

// The device a name is an alias of (a symlink such as /dev/serial/by-id/...); the name
// itself when it is none or is no file (an address, a missing device).
std::string realDevice(const std::string& device) {
    if (isTcpPortName(device)) return device;
    std::error_code error;
    const auto real = std::filesystem::canonical(device, error);
    return error ? device : real.string();
}

std::optional<OpenError> refusalFor(PortCondition condition, bool allowConsole) {
    switch (condition) {
        case PortCondition::Console:
        case PortCondition::OwnTerminal:
            if (allowConsole) return std::nullopt;
            return OpenError::Console;
        case PortCondition::Busy:
            return OpenError::Busy;
        case PortCondition::NotSerial:
            return OpenError::Other;
        default:
            return std::nullopt;
    }
}

}  // namespace

SystemPortOpener::SystemPortOpener(PortResolver resolver, PortGuard guard)
    : resolver_(std::move(resolver)), guard_(std::move(guard)) {}

const DeviceHolders* SystemPortOpener::holdersFor(const std::string& device) {
    if (!opened_.insert(device).second) return nullptr;
    const auto now = std::chrono::steady_clock::now();
    if (!shared_ || now - sharedAt_ > kSharedLookLife) {
        shared_ = DeviceHolders::look(guard_.files);
        sharedAt_ = now;
    }
    return &*shared_;
}

OpenResult SystemPortOpener::open(const std::string& portName, Clock& clock) {
    const std::string named = resolver_.resolve(portName);
    if (named.empty()) {
        return OpenResult{nullptr, OpenError::Absent,
                          portName + ": no device is assigned to this port"};
    }
    const std::string device = realDevice(named);
    // Before every open: opening a tty already raises its handshake lines. The name as
    // given is checked, so that a lock file named after a link counts too.
    PortState state = queryPortState(named, guard_.files, holdersFor(device));
    if (auto refusal = refusalFor(state.condition, guard_.allowConsole)) {
        OpenResult refused{nullptr, *refusal, device + ": " + state.reason};
        refused.device = device;
        refused.state = std::move(state);
        return refused;
    }
    OpenResult opened = openDevice(device, clock, guard_.files);
    opened.device = device;
    return opened;
}

}  // namespace tarvel
