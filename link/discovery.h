#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/observer.h"
#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/update_session.h"

namespace tarvel {

// The search probes COM1 to this one.
inline constexpr std::uint8_t kLastComPort = 127;
// The configured-rate index the discovery box sets when it opens: 19200 on the links
// that take the configured rate.
inline constexpr std::uint8_t kDiscoveryBaudIndex = 2;

// What a discovery tick reports: the box stays open, or ends with found / not found.
enum DiscoveryResult : int {
    DiscoveryPending = 0,
    DiscoveryFound = 1,
    DiscoveryNotFound = 3,
};

// A port that exists but could not be opened (busy, no permission, refused a
// setting): the command-line tool tells the user why.
struct PortOpenFailure {
    std::string portName;
    OpenError error = OpenError::Other;
    std::string reason;
    std::string device;              // what the port name stands for, when looked up
    std::optional<PortState> state;  // Busy or Console, from the system's records

    const std::string& cause() const { return openFailureCause(state, reason); }
};

// What one port's probe came to, for whoever explains a search that found nothing.
enum class ProbeOutcome {
    Absent,        // no such device (nothing assigned, no device file, no such host)
    NotOpened,     // it exists but did not open (busy, console, permission, refused)
    NoAnswer,      // it opened, but nothing answered the power query in two passes
    LoaderSilent,  // a loader answered the check but neither the identify nor the restart
    LinkClosed,    // the first read found the line gone: a server that accepted and closed
    Echo,          // the first answer is the frame sent: the port echoes (a loopback)
    Found,
};

struct PortProbe {
    std::string portName;
    ProbeOutcome outcome = ProbeOutcome::Absent;
    OpenError error = OpenError::None;  // Absent, NotOpened: why the open failed
    std::string reason;                 // Absent, NotOpened: the system's words
    std::string device;                 // when the opener looked it up
};

// How far a probe goes once a display answers: all the way (switched on, its model name
// read), or no further than its first answer, for a caller that only asks whether the
// display is still there and must leave it as it is (in standby, or in its loader).
enum class ProbeDepth { Identify, AnswerOnly };

// Finds the display on the COM ports, switches it on and reads its model name into the
// session's DisplayIdentity. One probePort() call probes one port, exactly as a timer
// tick of the discovery box does; run() drives the ticks itself and may run on a worker
// thread while the box keeps repainting. Progress goes to the observer (range 0..256
// for a search over all ports, 0..6 for a fixed port).
class Discovery {
  public:
    static constexpr Millis kTickPeriod{50};

    // configuredRate: the baudIndex discovery sets when the box opens, and the update after
    // it uses; the wizard's is kDiscoveryBaudIndex, tarvel-flash's what --baud-index says.
    Discovery(UpdateSession& session, PortOpener& opener, Clock& clock, EngineObserver& observer,
              std::uint8_t configuredRate = kDiscoveryBaudIndex);

    // Opening the box: progress range and position 0, baudIndex = the configured rate.
    void open();
    // One timer tick: DiscoveryPending while the box stays open.
    int probePort();
    // open(), then a tick every 50 ms until a result.
    int run();

    // Ports that failed to open for a reason other than not existing.
    const std::vector<PortOpenFailure>& openFailures() const { return openFailures_; }
    // Every port probed, in order, with what its probe came to.
    const std::vector<PortProbe>& probes() const { return probes_; }
    // Whether discovery sent the display its switch-on command (it was off).
    bool switchedOn() const { return switchedOn_; }
    // The order a search over all ports tries COM1..COM127 in, one port per tick; empty
    // (the wizard's): in ascending order. Every port listed once; a search ends after the last.
    void setSearchOrder(std::vector<std::uint8_t> comNumbers) {
        searchOrder_ = std::move(comNumbers);
    }
    void setDepth(ProbeDepth depth) { depth_ = depth; }

  private:
    struct Probe;
    bool probeOnePort(Probe& probe);

    UpdateSession& session_;
    PortOpener& opener_;
    Clock& clock_;
    ProgressTracker progress_;
    std::vector<PortOpenFailure> openFailures_;
    std::vector<PortProbe> probes_;
    bool switchedOn_ = false;
    std::vector<std::uint8_t> searchOrder_;
    ProbeDepth depth_ = ProbeDepth::Identify;
    const std::uint8_t configuredRate_;
};

// Whether the image may be written to the display discovery found: false only when a
// model name is on hand for the display (the one discovery read, or the placeholder's), the
// image is main firmware, and the display's model name does not contain the image's model name
// as an exact, case-sensitive run of characters.
bool IsDisplayCompatible(ImageKind kind, const std::string& modelName, IdentityState identityState,
                         const std::string& displayModelId);

}  // namespace tarvel
