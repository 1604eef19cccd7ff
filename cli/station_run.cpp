// A production station: a thread per port waits for a display to appear (its device node
// comes, or it starts answering), updates it once with its own engine instance, then waits
// for it to go away before an answer there counts as a new display.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "cli/edid_serial_text.h"
#include "cli/exit_status.h"
#include "cli/fleet_display.h"
#include "cli/fleet_ports.h"
#include "cli/fleet_table.h"
#include "cli/help_text.h"
#include "cli/live_screen.h"
#include "cli/output_files.h"
#include "cli/signal_stop.h"
#include "cli/station.h"
#include "cli/station_serials.h"
#include "cli/station_watch.h"
#include "image/image_kind.h"

namespace tarvel::cli {
namespace {
using Steady = std::chrono::steady_clock;

struct StationOptions {
    UpdateOptions update;
    std::optional<std::string> serialPattern;
    std::optional<std::uint64_t> first;
    std::optional<std::string> serialsFile;
    std::optional<std::string> onResult;
    double goneAfter = 3.0;  // seconds without an answer that make a display gone
};

// The serials of this run: the plan, its journal and the next index, taken under a lock.
class SerialSource {
  public:
    SerialSource(SerialPlan plan, SerialJournal journal, std::uint64_t next)
        : plan_(std::move(plan)), journal_(std::move(journal)), next_(next) {}
    // The next serial, once the journal holds the index after it; none (with the reason)
    // when the list is used up or the journal cannot be written.
    std::optional<std::string> take(std::string& error) {
        std::lock_guard lock(mutex_);
        const std::optional<std::string> serial = plan_.serialAt(next_);
        if (!serial) {
            error = "no serials left in the list";
            return std::nullopt;
        }
        if (!journal_.write(plan_, next_ + 1, error)) return std::nullopt;
        ++next_;
        return serial;
    }

  private:
    std::mutex mutex_;
    SerialPlan plan_;
    SerialJournal journal_;
    std::uint64_t next_;
};

// One watched port: the display on it now or last, and what the station waits for there.
struct StationPort {
    FleetPort port;
    std::mutex mutex;
    std::unique_ptr<FleetDisplay> display;
    UpdateDownloads downloads;  // the display's own: stamped with its serial
    std::string waitingFor = "waiting for a display";
    std::string refusal;  // why the port's device, though there, did not open at the last look
    std::thread thread;
};

LinkOptions linkFor(const LinkOptions& link, const FleetPort& port) {
    LinkOptions own = link;
    own.ports = {port.text};
    own.traceFile.clear();
    return own;
}

// One quiet look for a display on a port: a discovery with a session, link and observer of
// its own. A display a whole look finds is updated from it, as after the update's own
// discovery; a look for its answer only leaves the display as it is.
class PortLook {
  public:
    PortLook(const UpdateOptions& options, const UpdateSession& checked, const FleetPort& port,
             ProbeDepth depth)
        : session_(checked),
          link_(linkFor(options.link, port), port.choice),
          discovery_(session_, link_.opener(), link_.clock(), quiet_,
                     options.link.configuredRate()) {
        applyLinkOptions(options.link, port.choice, session_);
        discovery_.setDepth(depth);
    }
    PortLook(const PortLook&) = delete;
    PortLook& operator=(const PortLook&) = delete;

    bool found() { return discovery_.run() == DiscoveryFound; }
    const UpdateSession& session() const { return session_; }
    const Discovery& discovery() const { return discovery_; }
    // Why the port did not open, when it is there but refused (held, locked); else empty.
    std::string refusal() const {
        const auto& failures = discovery_.openFailures();
        return failures.empty() ? "" : failures.front().cause();
    }

  private:
    UpdateSession session_;
    RunLink link_;
    EngineObserver quiet_;
    Discovery discovery_;
};

#ifndef _WIN32
// Runs the user's own command through the shell with the result in the environment
// only: nothing of the display's or the port's reaches the command's text.
void runResultCommand(const std::string& command, const std::vector<std::string>& values) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("TARVEL_RESULT_")) env.emplace_back(*e);
    env.insert(env.end(), values.begin(), values.end());
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string sh = "/bin/sh", dashC = "-c", text = command;
    char* argv[] = {sh.data(), dashC.data(), text.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, envp.data()) != 0) {
        std::fprintf(stderr, "tarvel-flash station: cannot run --on-result\n");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
}
#endif

class Station {
  public:
    Station(const StationOptions& options, const UpdateSession& checked,
            const UpdateDownloads& downloads, SerialSource* serials, std::FILE* human,
            const OutputStyle& style)
        : options_(options),
          checked_(checked),
          downloads_(downloads),
          serials_(serials),
          human_(human),
          style_(style) {}

    void addPorts(const std::vector<FleetPort>& ports, PortWatch& watch) {
        std::lock_guard lock(portsMutex_);
        for (const FleetPort& port : ports) {
            const bool known = std::any_of(ports_.begin(), ports_.end(), [&](const auto& p) {
                return p->port.device == port.device;
            });
            if (known) continue;
            auto slot = std::make_unique<StationPort>();
            slot->port = port;
            StationPort* p = slot.get();
            ports_.push_back(std::move(slot));
            p->thread = std::thread([this, p, &watch] { watchPort(*p, watch); });
        }
    }

    // The first signal: no new display is taken, and the updates running go on. Later
    // ones: the fleet's policy for those running.
    void signalled(int signal) {
        if (!stopping_.exchange(true)) {
            say("Stopping: no new displays are taken; the updates running finish.");
            return;
        }
        std::vector<UpdateStop*> stops;
        std::lock_guard lock(portsMutex_);
        for (auto& p : ports_) {
            std::lock_guard own(p->mutex);
            if (p->display && !p->display->view().finished) {
                p->display->stoppedBy(signal);
                stops.push_back(&p->display->stop());
            }
        }
        if (policy_.apply(stops, Steady::now()) == StopPolicy::Verdict::Warned)
            say(goingOnWarning(policy_.goingOn(), std::nullopt, signal));
        else
            say("Stopping every display at the next frame.");
    }
    bool stopping() const { return stopping_; }

    void joinAll() {
        for (;;) {
            std::unique_ptr<StationPort>* next = nullptr;
            {
                std::lock_guard lock(portsMutex_);
                for (auto& p : ports_)
                    if (p->thread.joinable()) next = &p;
            }
            if (!next) return;
            (*next)->thread.join();
        }
    }

    std::vector<std::string> lines(const TerminalSize& size, bool colour) {
        std::vector<DisplayView> views;
        {
            std::lock_guard lock(portsMutex_);
            for (auto& p : ports_) views.push_back(viewOf(*p));
        }
        std::vector<std::string> shown = tableLines(views, size, colour);
        shown.push_back(counters());
        return shown;
    }
    void showOn(LiveScreen* screen) { screen_ = screen; }

    std::string counters() const {
        return "done " + std::to_string(done_) + ", failed " + std::to_string(failed_) +
               (stopping_ ? " (stopping)" : "");
    }
    int status() const { return failed_ > 0 ? ExitSomeFailed : ExitSuccess; }

  private:
    DisplayView viewOf(StationPort& p) {
        std::lock_guard lock(p.mutex);
        DisplayView view;
        if (p.display) view = p.display->view();
        view.port = p.port.label;
        if (!p.display || view.finished) {
            const std::string last = !p.display       ? ""
                                     : view.succeeded ? "done; "
                                                      : "failed: " + view.cause + "; ";
            view.phase = last + p.waitingFor;
            if (!p.refusal.empty()) view.phase += " (the port does not open: " + p.refusal + ")";
        }
        return view;
    }

    void say(const std::string& line) {
        std::lock_guard lock(outMutex_);
        if (screen_)
            screen_->note(human_, line);
        else if (!options_.update.link.output.quiet)
            std::fprintf(reachableOutput(human_), "%s\n", line.c_str());
        std::fflush(human_);
    }

    void event(const StationPort& p, const char* what) {
        if (!style_.live) say(p.port.label + ": " + what);
        if (!options_.update.json) return;
        Json j = jsonRecord("station");
        j["event"] = what;
        j["port"] = p.port.text;
        j["device"] = p.port.device;
        std::lock_guard lock(outMutex_);
        printJsonLine(j);
    }

    void setWaiting(StationPort& p, const char* what) {
        std::lock_guard lock(p.mutex);
        p.waitingFor = what;
    }

    // The display answering on the port now, found by a quiet look of its own; none when
    // nothing answers. A port that is there but does not open says why in its line.
    std::unique_ptr<PortLook> look(StationPort& p, ProbeDepth depth = ProbeDepth::Identify) {
        if (!devicePresent(p.port.device)) return nullptr;
        auto look = std::make_unique<PortLook>(options_.update, checked_, p.port, depth);
        const bool found = look->found();
        const std::string refusal = look->refusal();
        bool changed = false;
        {
            std::lock_guard lock(p.mutex);
            changed = refusal != p.refusal;
            p.refusal = refusal;
        }
        if (changed && !refusal.empty() && !style_.live)
            say(p.port.label + ": the port does not open: " + refusal);
        return found ? std::move(look) : nullptr;
    }

    void watchPort(StationPort& p, PortWatch& watch) {
        std::uint64_t seen = watch.changes();
        while (!stopping_) {
            std::unique_ptr<PortLook> found = look(p);
            if (!found) {
                watch.waitForChange(seen, std::chrono::milliseconds(500));
                continue;
            }
            if (stopping_) break;
            event(p, "appeared");
            update(p, *found);
            found.reset();
            setWaiting(p, "waiting for the display to go");
            waitUntilGone(p, watch, seen);
            setWaiting(p, "waiting for a display");
        }
    }

    // Until the port's device is gone, or the display has not answered for goneAfter. The
    // watch comes before each look: a pulled adapter's node is seen gone at once, where a
    // look would first wait its discovery's pauses. A look here asks only for an answer: a
    // display put in standby, or left in its loader, is not switched on or restarted.
    void waitUntilGone(StationPort& p, PortWatch& watch, std::uint64_t& seen) {
        auto lastAnswer = Steady::now();
        const auto quiet = std::chrono::duration<double>(options_.goneAfter);
        seen = watch.changes();  // what changed during the update is no news now
        while (!stopping_) {
            if (!devicePresent(p.port.device)) break;
            watch.waitForChange(seen, std::chrono::milliseconds(250));
            if (stopping_ || !devicePresent(p.port.device)) break;
            if (look(p, ProbeDepth::AnswerOnly))
                lastAnswer = Steady::now();
            else if (Steady::now() - lastAnswer >= quiet)
                break;
        }
        if (!stopping_) event(p, "gone");
    }

    // The display the look found, updated from that look's discovery.
    void update(StationPort& p, const PortLook& found) {
        UpdateSession session = found.session();
        std::string serialError;
        {
            std::lock_guard lock(p.mutex);
            p.downloads = downloads_;
        }
        if (serials_) {
            const std::optional<std::string> serial = serials_->take(serialError);
            if (serial) {
                session.edidSerialText = serialBytesOfUtf8(*serial).value_or("");
                DownloadsOutcome built = buildDownloads(session);
                std::lock_guard lock(p.mutex);
                p.downloads = std::move(built.downloads);
            }
        }
        auto display = std::make_unique<FleetDisplay>(
            options_.update, p.port, session, p.downloads, linkFor(options_.update.link, p.port),
            style_.live || options_.update.link.output.quiet ? nullptr : human_, style_);
        FleetDisplay* running = display.get();
        {
            std::lock_guard lock(p.mutex);
            p.display = std::move(display);
        }
        if (!serialError.empty()) {
            say(p.port.label + ": not updated: " + serialError);
            stopping_ = true;  // the serials are what the line is for: take no further display
            ++failed_;
            return;
        }
        running->run(&found.discovery());
        reportEnd(*running);
    }

    void reportEnd(const FleetDisplay& d) {
        const RunEnd& end = d.end();
        const bool ok = end.status == ExitSuccess;
        (ok ? done_ : failed_)++;
        const DisplayRun run{d.port().text, d.port().device, d.startedAt(), d.endedAt()};
        if (!style_.live) say(d.port().label + ": " + (ok ? end.message : d.view().cause));
        {
            std::lock_guard lock(outMutex_);
            if (options_.update.json)
                printJsonLine(displayRecord(run, d.session(), end, d.port().choice));
            if (options_.update.logFile)
                appendToLog(*options_.update.logFile,
                            logRecord(run, d.session(), end, d.port().choice));
        }
#ifndef _WIN32
        if (options_.onResult)
            runResultCommand(
                *options_.onResult,
                {"TARVEL_RESULT_PORT=" + d.port().text, "TARVEL_RESULT_DEVICE=" + d.port().device,
                 "TARVEL_RESULT_OUTCOME=" + outcomeOf(end),
                 "TARVEL_RESULT_EXIT_STATUS=" + std::to_string(end.status),
                 "TARVEL_RESULT_MESSAGE=" + (ok ? end.message : d.view().cause),
                 "TARVEL_RESULT_MODEL=" + d.view().model,
                 "TARVEL_RESULT_SERIAL=" +
                     (end.edid ? (*end.edid)["serial"].get<std::string>() : "")});
#endif
    }

    const StationOptions& options_;
    const UpdateSession& checked_;
    const UpdateDownloads& downloads_;
    SerialSource* serials_;
    std::FILE* human_;
    OutputStyle style_;
    LiveScreen* screen_ = nullptr;
    std::mutex outMutex_;
    std::mutex portsMutex_;
    std::vector<std::unique_ptr<StationPort>> ports_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> done_{0}, failed_{0};
    StopPolicy policy_;
};

// The serial source of --serial-pattern or --serials, checked against the journal and
// the log; an error for people when they disagree or the options do not fit.
std::optional<SerialSource> serialSourceOf(const StationOptions& o, ImageKind kind,
                                           std::string& error) {
    if (!o.serialPattern && !o.serialsFile) {
        if (o.first) error = "--first needs --serial-pattern or --serials";
        return std::nullopt;
    }
    if (o.serialPattern && o.serialsFile) {
        error = "give --serial-pattern or --serials, not both";
        return std::nullopt;
    }
    if (o.update.image.serial) {
        error =
            "--serial gives every display the same serial; with a station use "
            "--serial-pattern or --serials";
        return std::nullopt;
    }
    if (!isEdid(kind)) {
        error = "serials are written only by an EDID image";
        return std::nullopt;
    }
    if (!o.update.logFile) {
        error = "serials need --log: their journal is kept beside it";
        return std::nullopt;
    }
    SerialPlan plan = o.serialPattern
                          ? SerialPlan::fromPattern(*o.serialPattern, o.first.value_or(1), error)
                          : SerialPlan::fromFile(*o.serialsFile, o.first.value_or(0), error);
    if (!error.empty()) return std::nullopt;
    SerialJournal journal(journalFileFor(*o.update.logFile));
    const SerialStart start = serialStart(plan, journal, *o.update.logFile, o.first.has_value());
    if (!start.error.empty()) {
        error = start.error;
        return std::nullopt;
    }
    if (const auto serial = plan.serialAt(start.next); serial && serial->size() > 13) {
        error = "the serial " + *serial + " is longer than the 13 characters an EDID holds";
        return std::nullopt;
    }
    return std::optional<SerialSource>(std::in_place, std::move(plan), std::move(journal),
                                       start.next);
}

std::vector<std::string> foldersOf(const std::vector<FleetPort>& ports, bool allPorts) {
    std::vector<std::string> folders;
    if (allPorts) folders = {"/dev", "/dev/serial/by-id"};
    for (const FleetPort& p : ports)
        if (std::string f = watchedFolderOf(p.device);
            !f.empty() && std::find(folders.begin(), folders.end(), f) == folders.end())
            folders.push_back(f);
    return folders;
}

// The starting line, on a terminal too: what is watched, and whether the system tells of
// ports that come and go or the station has to look again and again (Windows).
std::string watchingLine(const UpdateOptions& u, std::size_t ports, const PortWatch& watch) {
    const std::string what = u.allPorts   ? "every port"
                             : ports == 1 ? "1 port"
                                          : std::to_string(ports) + " ports";
    const char* how = watch.notifies() ? "" : " (polling: no device notifications on this system)";
    return "Watching " + what + how + "; Ctrl+C stops";
}

int runStation(const StationOptions& o) {
    const UpdateOptions& u = o.update;
    std::FILE* human = u.json ? stderr : stdout;
    if (u.allPorts && (!u.link.ports.empty() || u.portsFile))
        return commandError("station", ExitUsage, "--all watches every port; name no ports",
                            u.json);
    FleetPortList list;
    if (!u.allPorts) {
        list = listedPorts(u.link, u.portsFile.value_or(""));
        if (list.error.empty() && list.ports.empty())
            list.error = "name the ports to watch (--port, --ports-file) or --all";
        if (!list.error.empty()) return commandError("station", ExitUsage, list.error, u.json);
    }
    Station* station = nullptr;
    std::mutex stationMutex;
    SignalTaker signals([&](int signal) {
        if (isResize(signal)) return;
        std::lock_guard lock(stationMutex);
        if (station) station->signalled(signal);
    });
    UpdateSession checked;
    UpdateDownloads downloads;
    const OutputStyle style = outputStyle(u.link.output, human);
    if (std::string problem = prepareImage(u, checked, downloads, style.statuses ? human : nullptr);
        !problem.empty())
        return commandError("station", ExitUnusableImage, "unusable image: " + problem, u.json,
                            imageJson(checked.image, false));
    const RunFiles files = runFilesOf(u.link, u.logFile, u.image.file, u.portsFile, true);
    if (std::string problem = checkRunFiles(files); !problem.empty())
        return commandError("station", ExitUsage, problem, u.json);
    std::string serialError;
    std::optional<SerialSource> serials = serialSourceOf(o, checked.image.kind, serialError);
    if (!serialError.empty()) return commandError("station", ExitUsage, serialError, u.json);

    PortWatch watch(foldersOf(list.ports, u.allPorts));
    Station running(o, checked, downloads, serials ? &*serials : nullptr, human, style);
    const bool colour = colourOn(u.link.output, human);
    LiveScreen screen(human, style.live);
    if (style.live) running.showOn(&screen);
    screen.show([&](const TerminalSize& size) { return running.lines(size, colour); });
    {
        std::lock_guard lock(stationMutex);
        station = &running;
    }
    if (!u.link.output.quiet) screen.note(human, watchingLine(u, list.ports.size(), watch));
    running.addPorts(list.ports, watch);
    // --all: a port that comes later (an adapter plugged in) is watched from then on.
    std::uint64_t seen = watch.changes();
    do {
        if (u.allPorts) running.addPorts(everyPresentPort(u.link).ports, watch);
        watch.waitForChange(seen, std::chrono::seconds(2));
    } while (!running.stopping());
    watch.wakeAll();
    running.joinAll();
    {
        std::lock_guard lock(stationMutex);
        station = nullptr;
    }
    screen.release();
    if (!u.link.output.quiet)
        std::fprintf(reachableOutput(human), "%s\n", running.counters().c_str());
    return running.status();
}

constexpr const char* kStationExamples =
    "  tarvel-flash station TVL5500_V105.hex --all --log line.jsonl\n"
    "  tarvel-flash station EDID.ddc -p COM5 -p COM6 --serial-pattern 'TV{:06}' --first 1201 "
    "--log edid.jsonl\n"
    "  tarvel-flash station EDID.ddc --ports-file bench.txt --serials serials.txt --log edid.jsonl "
    "--on-result 'paplay done.oga'\n";
}  // namespace

void addStationCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<StationOptions>();
    auto* cmd = app.add_subcommand(
        "station",
        "Update every display that appears on the watched ports, once each, until "
        "Ctrl+C");
    UpdateOptions& u = options->update;
    addImageOptions(*cmd, u.image);
    addLinkOptions(*cmd, u.link);
    cmd->add_flag("--ignore-model", u.ignoreModel,
                  "write main firmware even to a display whose model does not match");
    cmd->add_flag("--json", u.json, "print one JSON line per event on standard output");
    cmd->add_option("--log", u.logFile,
                    "append one JSON line per display; the serial journal is LOG.serials");
    cmd->add_option("--ports-file", u.portsFile, "watch every port listed in this file");
    cmd->add_flag("--all", u.allPorts, "watch every port the search would try, and new ones");
    cmd->add_option("--serial-pattern", options->serialPattern,
                    "EDID serial of each display, with its number: 'TV{:06}'");
    cmd->add_option("--first", options->first, "the number of the first serial (default 1)");
    cmd->add_option("--serials", options->serialsFile, "EDID serials, one a line, in order");
    cmd->add_option("--on-result", options->onResult,
                    "after each display, run this shell command with TARVEL_RESULT_* set");
    cmd->add_option("--gone-after", options->goneAfter,
                    "seconds without an answer after which a display counts as gone (default 3)");
    cmd->footer(footerText({kStationExamples, kLinkEnvironment}));
    cmd->callback([options, &exitStatus] { exitStatus = runStation(*options); });
}

}  // namespace tarvel::cli
