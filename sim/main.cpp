// tarvel-display-sim: simulated displays on pseudo-terminals or loopback TCP ports.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "sim/display_fleet.h"
#include "sim/scenario.h"
#include "tarvel/build_id.h"

namespace {

struct Arguments {
    int count = 1;
    std::optional<std::string> linkPath;
    std::optional<std::uint16_t> tcpPort;
    std::vector<std::string> scenarios;
    std::optional<std::string> start;
    std::optional<std::string> modelName;
    bool anySpeed = false;
    tarvel::sim::RunOptions run;
    std::optional<std::string> transcript;
    std::optional<std::string> flashDump;
    std::vector<std::pair<double, double>> mainsCycles;  // after, for: real seconds
};

void addOptions(CLI::App& app, Arguments& a) {
    app.add_option("--count", a.count,
                   "serve this many independent displays (links PATH1..PATHN, or TCP ports "
                   "PORT..PORT+N-1; files numbered before their extension)")
        ->check(CLI::Range(1, 1000));
    auto* link = app.add_option("--link", a.linkPath, "also make a symlink to the pty slave here");
    app.add_option("--tcp", a.tcpPort, "listen on 127.0.0.1:PORT instead of a pty (0 = any)")
        ->excludes(link);
    app.add_option("--scenario", a.scenarios,
                   "JSON file describing the displays' behaviour; N=FILE for display N only")
        ->take_all();
    app.add_option("--start", a.start, "start powered off, on, or in its loader")
        ->check(CLI::IsMember({"off", "on", "loader"}));
    app.add_option("--model", a.modelName, "model name answered to MNA");
    app.add_flag("--any-speed", a.anySpeed, "understand frames at any line speed");
    app.add_flag("--wire-time", a.run.wireTime, "give every byte its time on a real line");
    app.add_option("--time-scale", a.run.timeScale, "shorten the display's delays by this factor")
        ->check(CLI::PositiveNumber);
    app.add_option("--transcript", a.transcript, "write what crosses the line as JSON lines");
    app.add_option("--flash-dump", a.flashDump,
                   "on exit write the main flash here, summary beside");
    app.add_option("--exit-after", a.run.exitAfterSeconds, "stop after SECONDS")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--mains-cycle", a.mainsCycles,
                   "switch the mains off AFTER seconds from the start and on again FOR seconds "
                   "later (repeatable)")
        ->type_name("AFTER,FOR")
        ->delimiter(',')
        ->check(CLI::NonNegativeNumber);
}

// A change of the displays' mains at a time of the run, in real seconds from its start.
struct MainsSwitch {
    double atSeconds;
    bool on;
};

// The --mains-cycle options as switches in time order; empty with an error for cycles that
// overlap.
std::vector<MainsSwitch> mainsSchedule(std::vector<std::pair<double, double>> cycles,
                                       std::string& error) {
    std::sort(cycles.begin(), cycles.end());
    std::vector<MainsSwitch> schedule;
    for (const auto& [after, lasting] : cycles) {
        if (!schedule.empty() && after < schedule.back().atSeconds) {
            error = "--mains-cycle: the cycles overlap";
            return {};
        }
        schedule.push_back({after, false});
        schedule.push_back({after + lasting, true});
    }
    return schedule;
}

// The scenario file with the command line's shortcuts applied over it.
std::optional<tarvel::sim::Scenario> makeScenario(const std::optional<std::filesystem::path>& file,
                                                  const Arguments& a) {
    using namespace tarvel::sim;
    Scenario scenario;
    if (file) {
        ScenarioResult loaded = loadScenario(*file);
        if (!loaded.scenario) {
            std::cerr << "tarvel-display-sim: " << loaded.error << '\n';
            return std::nullopt;
        }
        scenario = *loaded.scenario;
    }
    static const std::map<std::string, StartState> starts{{"off", StartState::PoweredOff},
                                                          {"on", StartState::PoweredOn},
                                                          {"loader", StartState::Loader}};
    if (a.start) scenario.start = starts.at(*a.start);
    if (a.modelName) scenario.modelName = *a.modelName;
    if (a.anySpeed) scenario.anySpeed = true;
    return scenario;
}

// Every display's scenario: a plain FILE for all, N=FILE for display N.
bool chooseScenarios(const Arguments& a, tarvel::sim::FleetOptions& fleet) {
    using namespace tarvel::sim;
    std::optional<std::filesystem::path> common;
    std::map<int, std::filesystem::path> own;
    for (const std::string& text : a.scenarios) {
        ScenarioChoice choice = parseScenarioChoice(text);
        if (!choice.display) {
            common = choice.file;
        } else if (*choice.display < 1 || *choice.display > a.count) {
            std::cerr << "tarvel-display-sim: --scenario " << text << ": there is no display "
                      << *choice.display << " of " << a.count << '\n';
            return false;
        } else {
            own[*choice.display] = choice.file;
        }
    }
    auto scenario = makeScenario(common, a);
    if (!scenario) return false;
    fleet.scenario = *scenario;
    for (const auto& [number, file] : own) {
        auto its = makeScenario(file, a);
        if (!its) return false;
        fleet.ownScenario[number] = *its;
    }
    return true;
}

tarvel::sim::FleetOptions fleetOptions(const Arguments& a) {
    tarvel::sim::FleetOptions fleet;
    fleet.count = a.count;
    fleet.run = a.run;
    fleet.linkPath = a.linkPath;
    fleet.tcpPort = a.tcpPort;
    if (a.transcript) fleet.transcript = *a.transcript;
    if (a.flashDump) fleet.flashDump = *a.flashDump;
    return fleet;
}

// The signals the run is driven by, through a descriptor: SIGINT and SIGTERM end it (so the
// dumps are still written), SIGUSR1 and SIGUSR2 switch the mains off and on.
int controlSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2}) sigaddset(&set, signal);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

// The next signal, or 0 when none came within waitMs (-1: no limit); SIGTERM when the
// descriptor fails, so the run ends.
int nextSignal(int signals, int waitMs) {
    pollfd p{signals, POLLIN, 0};
    const int ready = ::poll(&p, 1, waitMs);
    if (ready == 0 || (ready < 0 && errno == EINTR)) return 0;
    signalfd_siginfo info{};
    if (ready < 0 || ::read(signals, &info, sizeof info) != sizeof info) return SIGTERM;
    return static_cast<int>(info.ssi_signo);
}

// Until a stop signal, or the exit time; the mains switched on signals and on schedule.
void runUntilTheEnd(int signals, tarvel::sim::DisplayFleet& fleet,
                    const std::vector<MainsSwitch>& schedule,
                    const std::optional<double>& exitAfterSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto msUntil = [&](double seconds) {
        return seconds * 1000.0 -
               std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };
    auto next = schedule.begin();
    for (;;) {
        for (; next != schedule.end() && msUntil(next->atSeconds) <= 0; ++next)
            fleet.switchMains(next->on);
        double waitMs = -1;
        if (next != schedule.end()) waitMs = msUntil(next->atSeconds);
        if (exitAfterSeconds) {
            const double left = msUntil(*exitAfterSeconds);
            if (left <= 0) return;
            waitMs = waitMs < 0 ? left : std::min(waitMs, left);
        }
        const int signal = nextSignal(signals, waitMs < 0 ? -1 : int(std::ceil(waitMs)));
        if (signal == SIGUSR1 || signal == SIGUSR2)
            fleet.switchMains(signal == SIGUSR2);
        else if (signal != 0)
            return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tarvel-display-sim: simulated displays on pseudo-terminals or TCP ports"};
    app.set_version_flag("--version", tarvel::versionLine("tarvel-display-sim"));
    Arguments a;
    addOptions(app, a);
    app.footer(
        "SIGINT or SIGTERM ends the run (the dumps are written); SIGUSR1 switches every "
        "display's mains off (its port stays, it answers nothing), SIGUSR2 on again (it starts "
        "afresh and keeps its flash).");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;  // usage errors exit 2, as tarvel-flash's do
    }

    tarvel::sim::FleetOptions options = fleetOptions(a);
    if (!chooseScenarios(a, options)) return 2;
    std::string scheduleError;
    const std::vector<MainsSwitch> schedule = mainsSchedule(a.mainsCycles, scheduleError);
    if (!scheduleError.empty()) {
        std::cerr << "tarvel-display-sim: " << scheduleError << '\n';
        return 2;
    }
    int signals = controlSignals();
    auto started = tarvel::sim::DisplayFleet::start(options);
    if (!started.fleet) {
        std::cerr << "tarvel-display-sim: " << started.error << '\n';
        return 1;
    }
    // First lines, one per display: what the hosts open.
    for (const std::string& address : started.fleet->addresses()) std::cout << address << '\n';
    std::cout << std::flush;

    runUntilTheEnd(signals, *started.fleet, schedule, a.run.exitAfterSeconds);
    started.fleet->stop();
    if (std::string error = started.fleet->writeFlashDumps(); !error.empty()) {
        std::cerr << "tarvel-display-sim: " << error << '\n';
        return 1;
    }
    return 0;
}
