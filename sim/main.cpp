// tarvel-display-sim: a simulated display on a pseudo-terminal or a loopback TCP port.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "link/clock.h"
#include "sim/flash_dump.h"
#include "sim/line_runner.h"
#include "sim/pty_line.h"
#include "sim/scenario.h"
#include "sim/tcp_line.h"

namespace {

struct Arguments {
    std::optional<std::string> linkPath;
    std::optional<std::uint16_t> tcpPort;
    std::optional<std::string> scenarioFile;
    std::optional<std::string> start;
    std::optional<std::string> modelName;
    bool anySpeed = false;
    tarvel::sim::RunOptions run;
    std::optional<std::string> transcript;
    std::optional<std::string> flashDump;
};

void addOptions(CLI::App& app, Arguments& a) {
    auto* link = app.add_option("--link", a.linkPath, "also make a symlink to the pty slave here");
    app.add_option("--tcp", a.tcpPort, "listen on 127.0.0.1:PORT instead of a pty (0 = any)")
        ->excludes(link);
    app.add_option("--scenario", a.scenarioFile, "JSON file describing the display's behaviour")
        ->check(CLI::ExistingFile);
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

std::optional<tarvel::sim::Scenario> makeScenario(const Arguments& a) {
    using namespace tarvel::sim;
    Scenario scenario;
    if (a.scenarioFile) {
        ScenarioResult loaded = loadScenario(*a.scenarioFile);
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

std::unique_ptr<tarvel::sim::HostLine> openLine(const Arguments& a) {
    using namespace tarvel::sim;
    std::string error;
    if (a.tcpPort) {
        auto opened = TcpLine::open(*a.tcpPort);
        if (opened.line) return std::move(opened.line);
        error = opened.error;
    } else {
        std::optional<std::filesystem::path> link;
        if (a.linkPath) link = *a.linkPath;
        auto opened = PtyLine::open(link);
        if (opened.line) return std::move(opened.line);
        error = opened.error;
    }
    std::cerr << "tarvel-display-sim: " << error << '\n';
    return nullptr;
}

// SIGINT and SIGTERM end the run through a descriptor, so the dump is still written.
int stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    return signalfd(-1, &set, SFD_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tarvel-display-sim: a simulated display on a pseudo-terminal or a TCP port"};
    Arguments a;
    addOptions(app, a);
    CLI11_PARSE(app, argc, argv);

    auto scenario = makeScenario(a);
    if (!scenario) return 2;
    int signals = stopSignals();
    auto line = openLine(a);
    if (!line) return 1;
    std::cout << line->address() << std::endl;  // first line: what the host opens

    if (a.transcript) a.run.transcriptFile = *a.transcript;
    tarvel::SystemClock clock;
    tarvel::sim::LineRunner runner(*scenario, *line, a.run, clock);
    runner.run(signals);

    if (a.flashDump) {
        std::string error = tarvel::sim::writeFlashDump(runner.report(), *a.flashDump);
        if (!error.empty()) {
            std::cerr << "tarvel-display-sim: " << error << '\n';
            return 1;
        }
    }
    return 0;
}
