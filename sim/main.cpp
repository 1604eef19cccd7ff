// tarvel-display-sim: simulated displays on pseudo-terminals or loopback TCP ports.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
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

// SIGINT and SIGTERM end the run through a descriptor, so the dumps are still written.
int stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

// Until a stop signal, or the exit time.
void waitForTheEnd(int signals, const std::optional<double>& exitAfterSeconds) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    for (;;) {
        int waitMs = -1;
        if (exitAfterSeconds) {
            auto left = std::chrono::duration<double, std::milli>(*exitAfterSeconds * 1000.0) -
                        (Clock::now() - started);
            if (left.count() <= 0) return;
            waitMs = static_cast<int>(std::ceil(left.count()));
        }
        pollfd p{signals, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tarvel-display-sim: simulated displays on pseudo-terminals or TCP ports"};
    app.set_version_flag("--version", tarvel::versionLine("tarvel-display-sim"));
    Arguments a;
    addOptions(app, a);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;  // usage errors exit 2, as tarvel-flash's do
    }

    tarvel::sim::FleetOptions options = fleetOptions(a);
    if (!chooseScenarios(a, options)) return 2;
    int signals = stopSignals();
    auto started = tarvel::sim::DisplayFleet::start(options);
    if (!started.fleet) {
        std::cerr << "tarvel-display-sim: " << started.error << '\n';
        return 1;
    }
    // First lines, one per display: what the hosts open.
    for (const std::string& address : started.fleet->addresses()) std::cout << address << '\n';
    std::cout << std::flush;

    waitForTheEnd(signals, a.run.exitAfterSeconds);
    started.fleet->stop();
    if (std::string error = started.fleet->writeFlashDumps(); !error.empty()) {
        std::cerr << "tarvel-display-sim: " << error << '\n';
        return 1;
    }
    return 0;
}
