#pragma once
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/frame_narrator.h"
#include "cli/live_screen.h"
#include "cli/output_options.h"
#include "cli/port_choice.h"
#include "cli/progress_printer.h"
#include "cli/signal_stop.h"
#include "link/discovery.h"
#include "link/port/clock.h"
#include "link/port/system_port_opener.h"
#include "link/port/tracing_port.h"
#include "link/update_session.h"
#include "link/update_stop.h"

namespace tarvel::cli {

// The options discover and update share: where the display is and how to reach it.
struct LinkOptions {
    std::vector<std::string> ports;  // --port, given once per display
    bool vcom = false;
    std::optional<int> baudIndex;  // discovery's configured rate; the wizard's 2 when not given
    double timeScale = 1.0;
    std::string traceFile;
    bool force = false;  // use a console port named with --port
    std::optional<std::string> settingsFile;
    std::string systemRoot;  // tests: where the console lists and lock files are
    OutputOptions output;

    // The baudIndex discovery sets and the update uses: --baud-index, else the wizard's.
    std::uint8_t configuredRate() const {
        return static_cast<std::uint8_t>(baudIndex.value_or(kDiscoveryBaudIndex));
    }
    // The one port asked for, if exactly one was.
    std::optional<std::string> singlePort() const {
        if (ports.empty()) return std::nullopt;
        return ports.front();
    }
};

void addLinkOptions(CLI::App& command, LinkOptions& options);

// The environment variable naming the port when --port is not given, as esptool's
// ESPTOOL_PORT does.
inline constexpr const char* kPortVariable = "TARVEL_PORT";
std::optional<std::string> portFromEnvironment();

// The port --port names (one; else TARVEL_PORT), with the overrides of the settings file; error set
// when either is unusable.
PortChoice chooseLinkPort(const LinkOptions& options);

// The port opener and clock of a run, with its trace when asked for (written line by line
// as frames pass), stopping between frames when the stop given is requested.
class RunLink {
  public:
    RunLink(const LinkOptions& options, const PortChoice& choice, const UpdateStop* stop = nullptr);
    PortOpener& opener() { return *opener_; }
    Clock& clock() { return *clock_; }
    // Opens the trace file, if one was asked for: only once the image is loaded and the
    // run's files are checked, since opening it empties it. False when it cannot be opened.
    bool openTrace();
    // Whether the trace file, if one was asked for, took every line so far.
    bool writeTrace() const;

  private:
    std::string traceFile_;
    SystemPortOpener system_;
    SystemClock systemClock_;
    TraceLog log_;
    std::ofstream traceOut_;
    std::unique_ptr<TracingPortOpener> traced_;
    std::unique_ptr<StoppablePortOpener> stoppable_;
    std::unique_ptr<StoppableClock> stoppableClock_;
    PortOpener* opener_ = nullptr;
    std::unique_ptr<TracingClock> tracedClock_;
    Clock* clock_ = nullptr;
};

// The order tarvel-flash searches COM1..COM127 in: USB adapters, TCP addresses and the
// settings' port map first, then pseudo-terminals and other devices, then on-board UARTs
// (where a display is rarely cabled), absent devices last; ascending within each. Only the
// order changes.
std::vector<std::uint8_t> searchOrderFor(const LinkOptions& options, const PortChoice& choice);

// Fills the session's port and virtual-COM settings from the options (the rate is
// discovery's, given when it is made).
void applyLinkOptions(const LinkOptions& options, const PortChoice& choice, UpdateSession& session);

// What discover and update set up for one display once its port is chosen: the session
// with the link settings, the signal handling (made before any other thread starts), the
// live screen and the progress printer on the human output (standard error under --json,
// so that standard output holds the JSON alone) and the link, which stops between frames
// when a signal asks.
struct OneDisplayRun {
    OneDisplayRun(const LinkOptions& options, const PortChoice& choice, bool json);
    // The link's opener; under --verbose it tells of every frame and answer.
    PortOpener& opener() { return narrator ? *narrator : link.opener(); }

    UpdateSession session;
    std::FILE* human;
    OutputStyle style;
    SignalStop signals;
    LiveScreen screen;
    ProgressPrinter printer;
    RunLink link;
    std::unique_ptr<NarratingPortOpener> narrator;
};

}  // namespace tarvel::cli
