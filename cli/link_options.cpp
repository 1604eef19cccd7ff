#include "cli/link_options.h"

#include <algorithm>
#include <fstream>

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
    command.add_option("--time-scale", options.timeScale)
        ->check(CLI::PositiveNumber)
        ->group("");  // hidden: compresses every pause and timeout, for tests
}

RunLink::RunLink(const LinkOptions& options, const PortChoice& choice)
    : traceFile_(options.traceFile),
      system_(PortResolver(choice.overrides)),
      clock_(options.timeScale) {
    if (!traceFile_.empty()) traced_ = std::make_unique<TracingPortOpener>(system_, log_);
}

bool RunLink::writeTrace() const {
    if (traceFile_.empty()) return true;
    std::ofstream out(traceFile_);
    log_.writeText(out);
    return static_cast<bool>(out);
}

void applyLinkOptions(const LinkOptions& options, const PortChoice& choice,
                      UpdateSession& session) {
    session.settings.portIndex = choice.portIndex;
    session.settings.ethernetVcom = options.vcom ? 1 : 0;
    session.vcomMode = options.vcom ? 1 : 0;
    session.settings.baudIndex = static_cast<std::uint8_t>(options.baudIndex);
}

bool anyPermissionDenied(const std::vector<PortOpenFailure>& failures) {
    return std::any_of(failures.begin(), failures.end(), [](const PortOpenFailure& f) {
        return f.error == OpenError::PermissionDenied;
    });
}

bool reportPortFailures(const std::vector<PortOpenFailure>& failures, std::FILE* out) {
    for (const PortOpenFailure& f : failures)
        std::fprintf(out, "cannot open %s: %s\n", f.portName.c_str(), f.reason.c_str());
    const bool permission = anyPermissionDenied(failures);
#ifndef _WIN32
    if (permission)
        std::fprintf(out,
                     "You may not use the serial port. Add yourself to the dialout group:\n"
                     "    sudo usermod -aG dialout $USER\n"
                     "then log out and in again.\n");
#endif
    return permission;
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
