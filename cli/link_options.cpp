#include "cli/link_options.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "cli/exit_status.h"
#include "cli/port_settings.h"
#include "link/discovery.h"
#include "link/port/port_inventory.h"
#include "link/port/serial_tcp.h"

namespace tarvel::cli {

void addLinkOptions(CLI::App& command, LinkOptions& options) {
    command
        .add_option("-p,--port", options.ports,
                    "COMn, a serial device path or tcp://HOST:PORT (default: $TARVEL_PORT, "
                    "else search COM1..COM127); once per display to update several")
        ->allow_extra_args(false);
    command.add_flag("--vcom", options.vcom,
                     "the port is the display's Ethernet virtual COM port (longer timeouts)");
    command
        .add_option("--baud-index", options.baudIndex,
                    "rate of the display's control side: 0 115200, 1 38400, 2 19200, 3 9600 "
                    "(default 2, as the wizard); the loader is always reached at 115200")
        ->check(CLI::Range(0, 3));
    command.add_option("--trace", options.traceFile,
                       "write every frame sent and received, with timestamps, to this file");
    command.add_flag("--force", options.force,
                     "use the port given with --port even when it is a system console");
    command.add_option("--settings", options.settingsFile,
                       "read the port map (group Ports) from this file instead of the "
                       "wizard's settings file");
    command.add_option("--system-root", options.systemRoot)
        ->group("");  // hidden: where the console lists and lock files are, for tests
    command.add_option("--time-scale", options.timeScale)
        ->check(CLI::PositiveNumber)
        ->group("");  // hidden: compresses every pause and timeout, for tests
}

PortResolver::Overrides portMapOf(const PortChoice& choice) {
    PortResolver::Overrides map = choice.settings;
    for (const auto& [number, device] : choice.overrides) map[number] = device;
    return map;
}

namespace {

PortGuard guardOf(const LinkOptions& options) {
    PortGuard guard;
    if (!options.systemRoot.empty()) guard.files = HostFiles::under(options.systemRoot);
    guard.allowConsole = options.force;
    return guard;
}

const std::string& causeOf(const PortOpenFailure& failure) {
    return failure.state ? failure.state->reason : failure.reason;
}

}  // namespace

std::optional<std::string> portFromEnvironment() {
    const char* port = std::getenv(kPortVariable);
    if (port == nullptr || *port == '\0') return std::nullopt;
    return std::string(port);
}

PortChoice chooseLinkPort(const LinkOptions& options) {
    PortChoice choice =
        choosePort(options.ports.empty() ? portFromEnvironment() : options.singlePort());
    if (!choice.error.empty()) return choice;
    PortSettings settings = readPortSettings(options.settingsFile);
    choice.error = settings.error;
    choice.settings = std::move(settings.overrides);
    return choice;
}

RunLink::RunLink(const LinkOptions& options, const PortChoice& choice, const UpdateStop* stop)
    : traceFile_(options.traceFile),
      system_(PortResolver(portMapOf(choice)), guardOf(options)),
      systemClock_(options.timeScale) {
    opener_ = &system_;
    clock_ = &systemClock_;
    // The stop is outermost on the ports, so that the trace shows only what really
    // crossed the line, and innermost on the clock, so that the trace shows the pauses.
    if (stop) stoppableClock_ = std::make_unique<StoppableClock>(systemClock_, *stop);
    if (stoppableClock_) clock_ = stoppableClock_.get();
    if (!traceFile_.empty()) {
        traceOut_.open(traceFile_);
        log_.streamTo(traceOut_);
        traced_ = std::make_unique<TracingPortOpener>(
            system_, log_,
            [choice](const std::string& name) { return describePort(name, choice); });
        tracedClock_ = std::make_unique<TracingClock>(*clock_, log_);
        opener_ = traced_.get();
        clock_ = tracedClock_.get();
    }
    if (stop) {
        stoppable_ = std::make_unique<StoppablePortOpener>(*opener_, *stop);
        opener_ = stoppable_.get();
    }
}

bool RunLink::writeTrace() const {
    return traceFile_.empty() || static_cast<bool>(traceOut_);
}

OneDisplayRun::OneDisplayRun(const LinkOptions& options, const PortChoice& choice, bool json)
    : human(json ? stderr : stdout),
      printer(human, isTerminal(human)),
      signals(printer, stderr),
      link(options, choice, &signals.stop()) {
    applyLinkOptions(options, choice, session);
}

std::vector<std::uint8_t> searchOrderFor(const LinkOptions& options, const PortChoice& choice) {
    const HostFiles files = guardOf(options).files;
    const PortResolver resolver(portMapOf(choice));
    auto rank = [&](int number) {
        const std::string device = resolver.deviceFor(number);
        if (resolver.overrides().count(number)) return 0;
        const DeviceDescription description = describeDevice(device, files);
        if (!description.present) return 3;  // a tick each, no frame
        switch (description.kind) {
            case DeviceKind::UsbAdapter:
            case DeviceKind::TcpAddress:
                return 0;
            case DeviceKind::OnBoardUart:
                return 2;
            default:
                return 1;
        }
    };
    std::vector<std::pair<int, std::uint8_t>> ranked;
    for (int number = 1; number <= kLastComPort; ++number)
        ranked.emplace_back(rank(number), static_cast<std::uint8_t>(number));
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint8_t> order;
    for (const auto& [unused, number] : ranked) order.push_back(number);
    return order;
}

void applyLinkOptions(const LinkOptions& options, const PortChoice& choice,
                      UpdateSession& session) {
    session.settings.portIndex = choice.portIndex;
    session.settings.ethernetVcom = options.vcom ? 1 : 0;
    session.vcomMode = options.vcom ? 1 : 0;
    session.settings.baudIndex = static_cast<std::uint8_t>(options.baudIndex.value_or(2));
}

int portFailureStatus(const std::vector<PortOpenFailure>& failures, bool fixedPort) {
    int status = ExitNoDisplay;
    for (const PortOpenFailure& f : failures) {
        if (f.error == OpenError::Console && fixedPort) return ExitPortIsConsole;
        if (f.error == OpenError::Busy) status = ExitPortInUse;
        if (f.error == OpenError::PermissionDenied && status == ExitNoDisplay)
            status = ExitPortAccessDenied;
    }
    return status;
}

void reportPortFailures(const std::vector<PortOpenFailure>& failures, const PortChoice& choice,
                        bool found, std::FILE* out) {
    for (const PortOpenFailure& f : failures) {
        const std::string label = describePort(f.portName, choice);
        if (f.error == OpenError::Busy && f.state) {
            std::fprintf(out, "%s is %s; nothing was sent to it\n", label.c_str(),
                         causeOf(f).c_str());
        } else if (f.error == OpenError::Busy) {
            std::fprintf(out, "%s is in use by another program (%s); nothing was sent to it\n",
                         label.c_str(), f.reason.c_str());
        } else if (f.error == OpenError::Console && choice.portIndex != 0) {
            std::fprintf(out, "%s is left alone: %s (--force uses it anyway)\n", label.c_str(),
                         causeOf(f).c_str());
        } else if (f.error == OpenError::Console) {
            std::fprintf(out, "%s skipped: %s\n", label.c_str(), causeOf(f).c_str());
        } else {
            std::fprintf(out, "cannot open %s: %s\n", label.c_str(), f.reason.c_str());
        }
    }
    if (!found) printAccessAdvice(failures, out);
}

void printAccessAdvice(const std::vector<PortOpenFailure>& failures, std::FILE* out) {
#ifdef _WIN32
    (void)failures;  // no group grants access to a port there
    (void)out;
#else
    const bool permission = std::any_of(failures.begin(), failures.end(), [](const auto& f) {
        return f.error == OpenError::PermissionDenied;
    });
    if (permission)
        std::fprintf(out,
                     "You may not use the serial port. Add yourself to the dialout group:\n"
                     "    sudo usermod -aG dialout $USER\n"
                     "then log out and in again.\n");
#endif
}

std::string deviceOf(const std::string& portName, const PortChoice& choice) {
    return PortResolver(portMapOf(choice)).resolve(portName);
}

std::string portAsNamed(const std::string& portName, const PortChoice& choice) {
    const auto number = PortResolver::comNumberOf(portName);
    if (!number) return portName;
    if (auto it = choice.overrides.find(*number); it != choice.overrides.end()) return it->second;
    return "COM" + std::to_string(*number);
}

std::string describePort(const std::string& portName, const PortChoice& choice) {
    const auto number = PortResolver::comNumberOf(portName);
    if (!number) return portName;
    if (auto it = choice.overrides.find(*number); it != choice.overrides.end()) return it->second;
    const std::string shortName = "COM" + std::to_string(*number);
    const std::string device = deviceOf(portName, choice);
    if (device.empty() || PortResolver::comNumberOf(device)) return shortName;
    return shortName + " (" + device + ")";
}

namespace {
std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// The system's words without the device name it starts with ("/dev/ttyS1: ...").
std::string withoutDevice(const std::string& reason, const std::string& device) {
    const std::string head = device + ": ";
    if (!device.empty() && reason.rfind(head, 0) == 0) return reason.substr(head.size());
    return reason;
}

std::string probeReason(const PortProbe& probe) {
    switch (probe.outcome) {
        case ProbeOutcome::Absent:
            if (isTcpPortName(probe.device) || isTcpPortName(probe.portName))
                return lowerFirst(withoutDevice(probe.reason, probe.device));
            return "no such device";
        case ProbeOutcome::NotOpened:
            return lowerFirst(withoutDevice(probe.reason, probe.device));
        case ProbeOutcome::NoAnswer:
            return "no answer to the power query";
        case ProbeOutcome::LoaderSilent:
            return "a loader answered, but not to the identify or restart frame";
        case ProbeOutcome::LinkClosed:
            if (isTcpPortName(probe.device) || isTcpPortName(probe.portName))
                return "connection closed by the server";
            return "the line hung up: nothing is at its other end";
        case ProbeOutcome::Telnet:
            return "the device server speaks telnet; set the port to raw TCP";
        case ProbeOutcome::Echo:
            return "the port echoes what is sent (a loopback, or a device server's echo)";
        case ProbeOutcome::Found:
            return "display found";
    }
    return "";
}

const char* outcomeName(ProbeOutcome outcome) {
    switch (outcome) {
        case ProbeOutcome::Absent:
            return "absent";
        case ProbeOutcome::NotOpened:
            return "not opened";
        case ProbeOutcome::NoAnswer:
            return "no answer";
        case ProbeOutcome::LoaderSilent:
            return "loader silent";
        case ProbeOutcome::LinkClosed:
            return "closed";
        case ProbeOutcome::Telnet:
            return "telnet";
        case ProbeOutcome::Echo:
            return "echo";
        case ProbeOutcome::Found:
            return "found";
    }
    return "";
}
}  // namespace

std::vector<std::string> probeLines(const std::vector<PortProbe>& probes,
                                    const PortChoice& choice) {
    std::vector<std::string> lines;
    std::size_t absent = 0;
    const bool search = probes.size() > 1;
    for (const PortProbe& p : probes) {
        if (search && p.outcome == ProbeOutcome::Absent &&
            !isTcpPortName(deviceOf(p.portName, choice))) {
            ++absent;
            continue;
        }
        lines.push_back(describePort(p.portName, choice) + ": " + probeReason(p));
    }
    if (absent > 0)
        lines.push_back(std::to_string(absent) + (lines.empty() ? "" : " other") +
                        (absent == 1 ? " port" : " ports") + ": no such device");
    return lines;
}

Json probesJson(const std::vector<PortProbe>& probes, const PortChoice& choice) {
    Json list = Json::array();
    for (const PortProbe& p : probes)
        list.push_back({{"port", portAsNamed(p.portName, choice)},
                        {"device", deviceOf(p.portName, choice)},
                        {"outcome", outcomeName(p.outcome)},
                        {"reason", probeReason(p)}});
    return list;
}

}  // namespace tarvel::cli
