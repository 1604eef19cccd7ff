// Several displays from one command: the list of ports, one engine instance per display
// on its own thread (at most --jobs at once), the live table, JSON lines and log records.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/exit_status.h"
#include "cli/failure_report.h"
#include "cli/fleet.h"
#include "cli/fleet_display.h"
#include "cli/fleet_table.h"
#include "cli/identity_report.h"
#include "cli/live_screen.h"
#include "cli/output_files.h"
#include "cli/port_report.h"
#include "cli/signal_stop.h"

namespace tarvel::cli {
namespace {

// --jobs takes a count of displays: 1 or more.
CLI::Validator atLeastOne() {
    return CLI::Validator(
        [](std::string& text) {
            std::size_t used = 0;
            long value = 0;
            try {
                value = std::stol(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != text.size() || value < 1)
                return "must be a whole number of displays, 1 or more (got " + text + ")";
            return std::string();
        },
        "N>=1");
}

// Runs job(0..count-1), each on a thread of its own, at most `jobs` at a time (0: all).
void runJobs(std::size_t count, std::size_t jobs, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    const std::size_t workers = std::min(count, jobs == 0 ? count : jobs);
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < count; i = next++) job(i);
        });
    for (std::thread& t : threads) t.join();
}

// Tells the waiting main thread how many displays have ended.
class EndCount {
  public:
    void add() {
        std::lock_guard lock(mutex_);
        ++ended_;
        changed_.notify_all();
    }
    void waitForAll(std::size_t all) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_ >= all; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t ended_ = 0;
};

// SIGINT, SIGTERM and SIGHUP during a fleet update, each display judged by StopPolicy by
// its own state. Before the updates begin a signal ends the run.
class FleetSignalStop {
  public:
    explicit FleetSignalStop(std::FILE* out)
        : out_(out), taker_([this](int signal) { onSignal(signal); }) {}

    // Where messages are shown, once there is a screen, and whether in colour.
    void showOn(LiveScreen* screen, bool colour) {
        std::lock_guard lock(mutex_);
        screen_ = screen;
        colour_ = colour;
    }
    void watch(std::vector<std::unique_ptr<FleetDisplay>>& displays) {
        std::lock_guard lock(mutex_);
        displays_ = &displays;
    }
    // Once the runs have ended, before the displays go: a later signal touches none.
    void unwatch() {
        std::lock_guard lock(mutex_);
        displays_ = nullptr;
        screen_ = nullptr;
    }
    // The signal that came before the updates began; 0 when none did.
    int signalBeforeStart() const { return early_; }

  private:
    void onSignal(int signal) {
        std::lock_guard lock(mutex_);
        if (isResize(signal)) {
            if (screen_) screen_->resized();
            return;
        }
        if (!displays_) {
            early_ = signal;
            return;
        }
        std::vector<UpdateStop*> stops;
        for (auto& d : *displays_) {
            d->stoppedBy(signal);
            stops.push_back(&d->stop());
        }
        switch (policy_.apply(stops, std::chrono::steady_clock::now())) {
            case StopPolicy::Verdict::Insisted:
                say("Stopping every display at the next frame.");
                break;
            case StopPolicy::Verdict::Stopped:
                say("Stopping: no display's flash is being written.");
                break;
            case StopPolicy::Verdict::Warned:
                say(goingOnWarning(policy_.goingOn(), lastToFinish(), signal));
                break;
        }
    }

    // When the last display being written is done, by the estimates the table shows.
    std::optional<double> lastToFinish() const {
        std::optional<double> last;
        for (const auto& d : *displays_)
            if (d->stop().flashChanging())
                if (const auto left = d->secondsLeft(); left && (!last || *left > *last))
                    last = left;
        return last;
    }

    void say(const std::string& line) {
        const std::string shown = painted(line, Tone::Warning, colour_);
        if (screen_) {
            screen_->note(out_, shown);
            return;
        }
        std::fprintf(out_, "%s\n", shown.c_str());
        std::fflush(out_);
    }

    std::FILE* out_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<FleetDisplay>>* displays_ = nullptr;
    LiveScreen* screen_ = nullptr;
    bool colour_ = false;
    std::atomic<int> early_{0};
    StopPolicy policy_;
    SignalTaker taker_;  // last: signals come only once the rest is ready
};

// One candidate port's discovery: the display's identity when one was found there, and
// otherwise why not.
struct PortSearch {
    FleetPort port;
    UpdateSession session;
    bool found = false;
    bool switchedOn = false;
    std::vector<PortProbe> probes;
    std::vector<PortOpenFailure> openFailures;
};

// Probes every candidate port in parallel, each with its own session, link and clock.
std::vector<PortSearch> searchPorts(const std::vector<FleetPort>& candidates,
                                    const LinkOptions& link) {
    std::vector<PortSearch> searches(candidates.size());
    runJobs(candidates.size(), 0, [&](std::size_t i) {
        PortSearch& search = searches[i];
        search.port = candidates[i];
        applyLinkOptions(link, search.port.choice, search.session);
        LinkOptions own = link;
        own.traceFile.clear();
        RunLink runLink(own, search.port.choice);
        EngineObserver quiet;
        Discovery discovery(search.session, runLink.opener(), runLink.clock(), quiet,
                            link.configuredRate());
        search.found = discovery.run() == DiscoveryFound;
        search.switchedOn = discovery.switchedOn();
        search.probes = discovery.probes();
        search.openFailures = discovery.openFailures();
    });
    return searches;
}

bool isHeld(const PortSearch& search) {
    return std::any_of(search.openFailures.begin(), search.openFailures.end(),
                       [](const PortOpenFailure& f) { return f.error == OpenError::Busy; });
}

bool anyFound(const std::vector<PortSearch>& searches) {
    return std::any_of(searches.begin(), searches.end(), [](const auto& s) { return s.found; });
}

std::vector<PortOpenFailure> openFailuresOf(const std::vector<PortSearch>& searches) {
    std::vector<PortOpenFailure> failures;
    for (const PortSearch& s : searches)
        failures.insert(failures.end(), s.openFailures.begin(), s.openFailures.end());
    return failures;
}

// Why each port without a display was not one, a line each, to stderr; the way to get
// access when a port was refused for permission and no display was found anywhere.
void reportPortsWithoutADisplay(const std::vector<PortSearch>& searches) {
    for (const PortSearch& s : searches)
        if (!s.found)
            for (const std::string& line : probeLines(s.probes, s.port.choice))
                std::fprintf(stderr, "  %s\n", line.c_str());
    if (!anyFound(searches)) printAccessAdvice(openFailuresOf(searches), stderr);
}

// The exit status when no port had a display: as for one port, from every port's failures.
int noDisplayStatus(const std::vector<PortSearch>& searches, bool named) {
    return portFailureStatus(openFailuresOf(searches), named);
}

// Every port tried, as the single search lists them: port, device, outcome, reason.
Json searchesJson(const std::vector<PortSearch>& searches) {
    Json list = Json::array();
    for (const PortSearch& s : searches)
        for (const auto& probe : probesJson(s.probes, s.port.choice)) list.push_back(probe);
    return list;
}

LinkOptions linkFor(const LinkOptions& link, const FleetPort& port) {
    LinkOptions own = link;
    own.ports = {port.text};
    if (!link.traceFile.empty())
        own.traceFile = (std::filesystem::path(link.traceFile) / traceFileName(port.text)).string();
    return own;
}

std::vector<DisplayView> viewsOf(const std::vector<std::unique_ptr<FleetDisplay>>& displays) {
    std::vector<DisplayView> views;
    for (const auto& d : displays) views.push_back(d->view());
    return views;
}

DisplayRun displayRunOf(const FleetDisplay& display) {
    return {display.port().text, display.port().device, display.startedAt(), display.endedAt()};
}

Json summaryRecord(const std::vector<std::unique_ptr<FleetDisplay>>& displays, int status) {
    Json failed = Json::array();
    std::size_t succeeded = 0, notStarted = 0;
    for (const auto& d : displays) {
        const RunEnd& end = d->end();
        if (end.status == ExitSuccess) {
            ++succeeded;
            continue;
        }
        notStarted += outcomeOf(end) == kNotStarted ? 1 : 0;
        failed.push_back({{"port", d->port().text},
                          {"device", d->port().device},
                          {"outcome", outcomeOf(end)},
                          {"exitStatus", end.status},
                          {"message", d->view().cause},
                          {"displayState", end.report.displayState},
                          {"advice", end.report.advice}});
    }
    Json j = jsonRecord("summary");
    j["exitStatus"] = status;
    j["displays"] = displays.size();
    j["succeeded"] = succeeded;
    j["notStarted"] = notStarted;
    j["failed"] = failed;
    return j;
}

// What happens when one display's run has ended: its JSON line, its log record, its
// last plain line. Called from the display's own thread; the output is shared.
class EndReporter {
  public:
    EndReporter(const UpdateOptions& options, std::FILE* piped)
        : options_(options), piped_(piped) {}
    void ended(const FleetDisplay& display) {
        std::lock_guard lock(mutex_);
        const RunEnd& end = display.end();
        if (!display.traceWritten())
            std::fprintf(stderr, "tarvel-flash update: cannot write the trace of %s\n",
                         display.port().text.c_str());
        if (piped_)
            std::fprintf(
                piped_, "%s: %s\n", display.port().label.c_str(),
                end.status == ExitSuccess ? end.message.c_str() : display.view().cause.c_str());
        if (options_.json)
            printJsonLine(displayRecord(displayRunOf(display), display.session(), end,
                                        display.port().choice));
        if (options_.logFile)
            appendToLog(*options_.logFile, logRecord(displayRunOf(display), display.session(), end,
                                                     display.port().choice));
    }

  private:
    const UpdateOptions& options_;
    std::FILE* piped_;
    std::mutex mutex_;
};
}  // namespace

void addFleetOptions(CLI::App& command, UpdateOptions& options) {
    command.add_option("--ports-file", options.portsFile,
                       "update the display on every port listed in this file (one a line, # "
                       "starts a comment)");
    command.add_flag("--all", options.allPorts,
                     "update every display that discovery finds, on all ports at once");
    command
        .add_option("-j,--jobs", options.jobs,
                    "with several displays, update at most this many at once (default: all)")
        ->check(atLeastOne());
}

bool isFleet(const UpdateOptions& options) {
    return options.link.ports.size() > 1 || options.portsFile || options.allPorts;
}

namespace {
// The ports the command line and --ports-file name (none under --all); a usage error
// ends the run with its status.
std::optional<int> namedPorts(const UpdateOptions& options, FleetPortList& list) {
    if (options.allPorts && (!options.link.ports.empty() || options.portsFile))
        return commandError("update", ExitUsage, "--all searches every port; name no ports",
                            options.json);
    if (options.allPorts) return std::nullopt;
    list = listedPorts(options.link, options.portsFile.value_or(""));
    if (list.error.empty()) return std::nullopt;
    return commandError("update", ExitUsage, list.error, options.json);
}

// --all: the ports of every present port on which discovery finds a display; when it finds
// none, the run's status, after saying why for each port.
std::optional<int> searchEveryPort(const UpdateOptions& options, std::FILE* human,
                                   FleetPortList& list) {
    FleetPortList present = everyPresentPort(options.link);
    if (!present.error.empty())
        return commandError("update", ExitUsage, present.error, options.json);
    if (!options.link.output.quiet)
        std::fprintf(human, "Looking for displays on %zu ports...\n", present.ports.size());
    const std::vector<PortSearch> searches = searchPorts(present.ports, options.link);
    // A port another program holds may have a display behind it: unknown, not empty. It
    // stays in the fleet, where its run names the holder in the summary, JSON and log.
    for (const PortSearch& search : searches)
        if (search.found || isHeld(search)) list.ports.push_back(search.port);
    if (!list.ports.empty()) return std::nullopt;
    std::fprintf(stderr, "No display found\n");
    reportPortsWithoutADisplay(searches);
    const int status = noDisplayStatus(searches, false);
    std::fprintf(stderr, "Next step: %s\n", describeNoDisplay(status, true).advice.c_str());
    if (options.json) {
        Json summary = summaryRecord({}, status);
        summary["ports"] = searchesJson(searches);
        printJsonLine(summary);
    }
    return status;
}

// Runs every display's update (at most --jobs at once), the live table on a terminal kept
// up to date until the last has ended, and left on the screen then.
void runDisplays(const UpdateOptions& options, std::vector<std::unique_ptr<FleetDisplay>>& displays,
                 FleetSignalStop& signals, std::FILE* human, const OutputStyle& style) {
    const bool colour = colourOn(options.link.output, human);
    LiveScreen screen(human, style.live);
    signals.showOn(&screen, colourOn(options.link.output, stderr));
    signals.watch(displays);
    if (style.verbose)
        for (auto& display : displays)
            display->narrateTo([&screen](const std::string& line) { screen.note(stderr, line); });
    EndReporter reporter(options, style.live || options.link.output.quiet ? nullptr : human);
    EndCount ends;
    screen.show(
        [&](const TerminalSize& size) { return tableLines(viewsOf(displays), size, colour); });
    std::thread runner([&] {
        runJobs(displays.size(), static_cast<std::size_t>(options.jobs), [&](std::size_t i) {
            displays[i]->run();
            reporter.ended(*displays[i]);
            ends.add();
        });
    });
    ends.waitForAll(displays.size());
    runner.join();
    signals.unwatch();
    screen.release();
}

// 0 when every display succeeded, else 8; a signal's status when one stopped a display.
int fleetStatus(const std::vector<std::unique_ptr<FleetDisplay>>& displays) {
    const bool allSucceeded = std::all_of(displays.begin(), displays.end(),
                                          [](const auto& d) { return d->end().status == 0; });
    int status = allSucceeded ? ExitSuccess : ExitSomeFailed;
    for (const auto& d : displays)
        if (d->end().status > ExitStoppedBySignal) status = d->end().status;
    return status;
}
}  // namespace

int runFleet(const UpdateOptions& options) {
    std::FILE* human = options.json ? stderr : stdout;
    FleetPortList list;
    if (auto usage = namedPorts(options, list)) return *usage;
    FleetSignalStop signals(stderr);  // before any other thread
    UpdateSession checked;
    UpdateDownloads downloads;
    const OutputStyle style = outputStyle(options.link.output, human);
    if (std::string problem =
            prepareImage(options, checked, downloads, style.statuses ? human : nullptr);
        !problem.empty())
        return commandError("update", ExitUnusableImage, "unusable image: " + problem, options.json,
                            imageJson(checked.image, false));
    const RunFiles files =
        runFilesOf(options.link, options.logFile, options.image.file, options.portsFile, true);
    if (std::string problem = checkRunFiles(files); !problem.empty())
        return commandError("update", ExitUsage, problem, options.json);
    if (!files.trace.empty())
        std::fprintf(human, "With several displays --trace %s is a folder: one trace per port\n",
                     files.trace.c_str());
    if (options.allPorts)
        if (auto none = searchEveryPort(options, human, list)) return *none;
    if (!options.link.traceFile.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.link.traceFile, error);
    }

    std::vector<std::unique_ptr<FleetDisplay>> displays;
    for (const FleetPort& port : list.ports)
        displays.push_back(std::make_unique<FleetDisplay>(options, port, checked, downloads,
                                                          linkFor(options.link, port),
                                                          style.live ? nullptr : human, style));
    if (int signal = signals.signalBeforeStart(); signal != 0)
        return commandError(
            "update", exitStatusForSignal(signal),
            std::string("stopped by ") + signalName(signal) + " before any display was touched",
            options.json);
    runDisplays(options, displays, signals, human, style);
    const int status = fleetStatus(displays);
    human = reachableOutput(human);
    printSummary(human, viewsOf(displays), colourOn(options.link.output, human));
    if (options.json) printJsonLine(summaryRecord(displays, status));
    return status;
}

int runDiscoverFleet(const LinkOptions& link, bool allPorts, bool json) {
    std::FILE* human = json ? stderr : stdout;
    FleetPortList list = allPorts ? everyPresentPort(link) : listedPorts(link, {});
    if (!list.error.empty()) return commandError("discover", ExitUsage, list.error, json);
    if (!link.output.quiet)
        std::fprintf(human, "Looking for displays on %zu ports...\n", list.ports.size());
    const std::vector<PortSearch> searches = searchPorts(list.ports, link);
    Json displays = Json::array();
    for (const PortSearch& d : searches) {
        if (!d.found) continue;
        const bool named = d.session.identityState == IdentityModelName;
        std::fprintf(human, "%s  %s  %s  %s\n", d.port.label.c_str(),
                     named ? d.session.displayModelId.c_str() : "-",
                     d.session.powerCommandStyle == PowStyle ? "POW" : "PON",
                     discoveredState(d.session, d.switchedOn).c_str());
        displays.push_back(discoveredJson(d.session, d.port.text, d.port.device, d.switchedOn));
    }
    const std::size_t found = displays.size();
    std::fprintf(human, "%zu displays found\n", found);
    if (found == 0) std::fprintf(stderr, "No display found\n");
    // Named ports each say why they had no display; of every port searched, only when none had.
    if (!allPorts || found == 0) reportPortsWithoutADisplay(searches);
    const int status = found == 0 ? noDisplayStatus(searches, !allPorts) : ExitSuccess;
    if (found == 0)
        std::fprintf(stderr, "Next step: %s\n", describeNoDisplay(status, allPorts).advice.c_str());
    if (json) printJsonLine(discoverRecord(status, displays, searchesJson(searches)));
    return status;
}

}  // namespace tarvel::cli
