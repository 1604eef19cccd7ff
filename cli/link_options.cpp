#include "cli/link_options.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "cli/exit_status.h"
#include "cli/port_report.h"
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
    addOutputOptions(command, options.output);
}

namespace {

PortGuard guardOf(const LinkOptions& options) {
    PortGuard guard;
    if (!options.systemRoot.empty()) guard.files = HostFiles::under(options.systemRoot);
    guard.allowConsole = options.force;
    return guard;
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
    choice.names = PortNames(choice.settings, choice.overrides);
    return choice;
}

RunLink::RunLink(const LinkOptions& options, const PortChoice& choice, const UpdateStop* stop)
    : traceFile_(options.traceFile),
      system_(choice.names.resolver(), guardOf(options)),
      systemClock_(options.timeScale) {
    opener_ = &system_;
    clock_ = &systemClock_;
    // The stop is outermost on the ports, so that the trace shows only what really
    // crossed the line, and innermost on the clock, so that the trace shows the pauses.
    if (stop) stoppableClock_ = std::make_unique<StoppableClock>(systemClock_, *stop);
    if (stoppableClock_) clock_ = stoppableClock_.get();
    if (!traceFile_.empty()) {
        log_.streamTo(traceOut_);
        traced_ = std::make_unique<TracingPortOpener>(
            system_, log_,
            [names = choice.names](const std::string& name) { return names.shown(name); });
        tracedClock_ = std::make_unique<TracingClock>(*clock_, log_);
        opener_ = traced_.get();
        clock_ = tracedClock_.get();
    }
    if (stop) {
        stoppable_ = std::make_unique<StoppablePortOpener>(*opener_, *stop);
        opener_ = stoppable_.get();
    }
}

bool RunLink::openTrace() {
    if (traceFile_.empty()) return true;
    traceOut_.open(traceFile_);
    return traceOut_.is_open();
}

bool RunLink::writeTrace() const {
    return traceFile_.empty() || static_cast<bool>(traceOut_);
}

OneDisplayRun::OneDisplayRun(const LinkOptions& options, const PortChoice& choice, bool json)
    : human(json ? stderr : stdout),
      style(outputStyle(options.output, human)),
      signals(stderr),
      screen(human, style.live),
      printer(human, &screen, style),
      link(options, choice, &signals.stop()) {
    signals.showOn(&screen, colourOn(options.output, stderr));
    if (style.verbose)
        narrator = std::make_unique<NarratingPortOpener>(
            link.opener(), [this](const std::string& line) { screen.note(stderr, "  " + line); },
            [names = choice.names](const std::string& name) { return names.shown(name); });
    applyLinkOptions(options, choice, session);
}

std::vector<std::uint8_t> searchOrderFor(const LinkOptions& options, const PortChoice& choice) {
    const HostFiles files = guardOf(options).files;
    const PortResolver& resolver = choice.names.resolver();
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
    session.vcomMode = options.vcom;
}

}  // namespace tarvel::cli
