#include "cli/link_options.h"

#include <algorithm>
#include <fstream>

#include "cli/exit_status.h"
#include "cli/port_settings.h"

namespace tarvel::cli {

void addLinkOptions(CLI::App& command, LinkOptions& options) {
    command
        .add_option("--port", options.ports,
                    "COMn, a serial device path or tcp://HOST:PORT (default: search "
                    "COM1..COM127); once per display to update several")
        ->allow_extra_args(false);
    command.add_flag("--vcom", options.vcom,
                     "the port is the display's Ethernet virtual COM port (longer timeouts)");
    command
        .add_option("--baud-index", options.baudIndex,
                    "configured rate: 0 115200, 1 38400, 2 19200, 3 9600 (discovery sets "
                    "2, as the wizard does)")
        ->check(CLI::Range(0, 255));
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

// "COM5 (/dev/ttyUSB0)", or the device alone when --port named it.
std::string portLabel(const PortOpenFailure& failure, const PortChoice& choice) {
    const std::string shortName = failure.portName.substr(failure.portName.find_last_of('\\') + 1);
    const auto number = PortResolver::comNumberOf(failure.portName);
    if (number && choice.overrides.count(*number)) return choice.overrides.at(*number);
    if (failure.device.empty() || failure.device == shortName) return shortName;
    return shortName + " (" + failure.device + ")";
}

const std::string& causeOf(const PortOpenFailure& failure) {
    return failure.state ? failure.state->reason : failure.reason;
}

}  // namespace

PortChoice chooseLinkPort(const LinkOptions& options) {
    PortChoice choice = choosePort(options.singlePort());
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
        traced_ = std::make_unique<TracingPortOpener>(system_, log_);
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

void applyLinkOptions(const LinkOptions& options, const PortChoice& choice,
                      UpdateSession& session) {
    session.settings.portIndex = choice.portIndex;
    session.settings.ethernetVcom = options.vcom ? 1 : 0;
    session.vcomMode = options.vcom ? 1 : 0;
    session.settings.baudIndex = static_cast<std::uint8_t>(options.baudIndex);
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
                        std::FILE* out) {
    bool permission = false;
    for (const PortOpenFailure& f : failures) {
        const std::string label = portLabel(f, choice);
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
            std::fprintf(out, "cannot open %s: %s\n", f.portName.c_str(), f.reason.c_str());
            permission = permission || f.error == OpenError::PermissionDenied;
        }
    }
#ifndef _WIN32
    if (permission)
        std::fprintf(out,
                     "You may not use the serial port. Add yourself to the dialout group:\n"
                     "    sudo usermod -aG dialout $USER\n"
                     "then log out and in again.\n");
#endif
}

std::string describePort(const std::string& portName, const PortChoice& choice) {
    std::string shortName = portName.substr(portName.find_last_of('\\') + 1);
    auto number = PortResolver::comNumberOf(portName);
    if (number) {
        auto it = choice.overrides.find(*number);
        if (it != choice.overrides.end()) return it->second;
    }
    return shortName;
}

}  // namespace tarvel::cli
