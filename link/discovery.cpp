#include "link/discovery.h"

#include <algorithm>
#include <array>
#include <string>

#include "image/edid_block.h"
#include "image/image_kind.h"
#include "link/frames.h"
#include "link/open_link.h"

namespace tarvel {
namespace {
constexpr int kSearchProgressRange = 256;  // two steps per port, ports 1 to 128
constexpr int kFixedPortProgressRange = 6;

constexpr Millis kLoaderCheckPause{100};
constexpr Millis kReopenPause{10};
constexpr Millis kAfterReopenPause{450};
constexpr Millis kRetryPause{250};
constexpr Millis kVcomRetryPause{8000};
constexpr Millis kSwitchOnWait{10000};
constexpr Millis kSlowSwitchOnWait{12000};  // the one model that needs longer
constexpr Millis kAlreadyOnPause{500};
constexpr Millis kModelNamePause{100};
constexpr Millis kIdentifyPause{100};
constexpr Millis kRestartPause{200};
constexpr Millis kLoaderRestartWait{10000};

constexpr std::size_t kPowerAnswerSize = 8;
constexpr std::size_t kSwitchOnAnswerSize = 200;
constexpr std::size_t kModelAnswerSize = 20;
constexpr std::size_t kRestartAnswerSize = 50;

bool isPortAbsent(OpenError e) {
    return e == OpenError::NotFound || e == OpenError::Absent;
}
}  // namespace

// One port's probe within a tick, from the open to the close: the open link and what was
// learned so far.
struct Discovery::Probe {
    Probe(UpdateSession& s, PortOpener& o, Clock& c, ProgressTracker& p,
          std::vector<PortOpenFailure>& f, ProbeDepth d)
        : session(s), opener(o), clock(c), progress(p), openFailures(f), depth(d) {
        record.portName = s.portName;
    }

    UpdateSession& session;
    PortOpener& opener;
    Clock& clock;
    ProgressTracker& progress;
    std::vector<PortOpenFailure>& openFailures;
    const ProbeDepth depth;

    OpenResult link;
    bool poweredOn = false;
    bool switchedOn = false;
    bool found = false;
    PortProbe record;
    bool readFailed = false;  // the last read failed: the line is gone
    std::array<std::uint8_t, kSwitchOnAnswerSize> answer{};

    bool fixedPort() const { return session.settings.portIndex != 0; }
    void fixedPortStep() {
        if (fixedPort()) progress.step();
    }

    bool openLink(std::uint8_t mode) {
        link = OpenLink(mode, session, opener, clock);
        if (!link.device.empty()) record.device = link.device;
        if (link.port) return true;
        record.outcome = isPortAbsent(link.error) ? ProbeOutcome::Absent : ProbeOutcome::NotOpened;
        record.error = link.error;
        record.reason = link.cause();
        if (!isPortAbsent(link.error))
            openFailures.push_back(
                {session.portName, link.error, link.reason, link.device, link.state});
        return false;
    }
    void write(const Bytes& frame) { link.port->write(frame); }
    void purgeAndWrite(const Bytes& frame) {
        link.port->purge();
        write(frame);
    }
    // The bytes received by a read of up to max bytes; none when the read failed.
    std::span<const std::uint8_t> read(std::size_t max) {
        ReadResult r = link.port->read(std::span(answer).first(max));
        readFailed = !r.ok;
        if (!r.ok) return {};
        return std::span<const std::uint8_t>(answer).first(r.count);
    }

    bool isInLoader();
    void probeControlSide();
    bool isNoDisplayLine(const Bytes& sent, std::span<const std::uint8_t> got);
    bool queryPowerState(bool& inLoader);
    bool readRpoAnswer(std::span<const std::uint8_t> got);
    void switchOn();
    void readModelName();
    void loaderPath();
    void answeredInLoader();
    void run();
};

Discovery::Discovery(UpdateSession& session, PortOpener& opener, Clock& clock,
                     EngineObserver& observer, std::uint8_t configuredRate)
    : session_(session),
      opener_(opener),
      clock_(clock),
      progress_(observer),
      configuredRate_(configuredRate) {}

void Discovery::open() {
    progress_.reset(session_.settings.portIndex == 0 ? kSearchProgressRange
                                                     : kFixedPortProgressRange);
    session_.settings.baudIndex = configuredRate_;
}

int Discovery::run() {
    open();
    for (;;) {
        clock_.sleep(kTickPeriod);
        int result = probePort();
        if (result != DiscoveryPending) return result;
    }
}

int Discovery::probePort() {
    if (session_.probeBusy) return DiscoveryPending;
    session_.probeBusy = true;
    progress_.step();

    const std::uint8_t portIndex = session_.settings.portIndex;
    if (portIndex == 0)
        ++session_.scanNumber;
    else
        session_.scanNumber = portIndex;
    // The scan number counts the ticks; a search order says which port each tick tries.
    int comNumber = session_.scanNumber;
    if (portIndex == 0 && !searchOrder_.empty())
        comNumber = session_.scanNumber <= searchOrder_.size()
                        ? searchOrder_[session_.scanNumber - 1]
                        : kLastComPort + 1;
    session_.portName = "\\\\.\\COM" + std::to_string(comNumber);

    bool found = false;
    bool finished = comNumber > kLastComPort;
    if (!finished) {
        Probe probe(session_, opener_, clock_, progress_, openFailures_, depth_);
        found = probeOnePort(probe);
        finished = found;
    }

    progress_.step();
    int result = DiscoveryPending;
    if (finished || portIndex != 0) {
        session_.scanNumber = 0;
        result = found ? DiscoveryFound : DiscoveryNotFound;
    }
    session_.probeBusy = false;
    return result;
}

bool Discovery::probeOnePort(Probe& probe) {
    probe.run();
    if (probe.found) probe.record.outcome = ProbeOutcome::Found;
    switchedOn_ = probe.switchedOn;
    probes_.push_back(probe.record);
    return probe.found;
}

void Discovery::Probe::run() {
    const bool opened = openLink(ProbeLink);
    fixedPortStep();
    if (!opened) return;
    record.outcome = ProbeOutcome::NoAnswer;
    if (isInLoader()) {
        record.outcome = ProbeOutcome::LoaderSilent;
        answeredInLoader();
    } else if (record.outcome == ProbeOutcome::NoAnswer) {
        probeControlSide();
    }
    if (!link.port) return;  // the reopen at the configured rate failed
    link.port->purge();
    link.port.reset();
}

void Discovery::Probe::probeControlSide() {
    if (session.settings.baudIndex != 0) {
        link.port.reset();
        clock.sleep(kReopenPause);
        if (!openLink(ProbeLink | UseConfiguredRate)) return;
    }
    clock.sleep(kAfterReopenPause);
    bool inLoader = false;
    if (queryPowerState(inLoader)) {
        if (depth == ProbeDepth::AnswerOnly) {
            found = true;
            return;
        }
        switchOn();
        readModelName();
    } else if (inLoader) {
        record.outcome = ProbeOutcome::LoaderSilent;
        answeredInLoader();
    }
}

// A loader that answered: found as it is when only its answer was asked for, otherwise
// found only if it takes the loader's frames.
void Discovery::Probe::answeredInLoader() {
    if (depth == ProbeDepth::AnswerOnly)
        found = true;
    else
        loaderPath();
}

bool Discovery::Probe::isInLoader() {
    const Bytes check = loader::check();
    purgeAndWrite(check);
    clock.sleep(kLoaderCheckPause);
    const auto got = read(3);
    if (isNoDisplayLine(check, got)) return false;
    return beginsWithAck(got);
}

// What the first answer tells of the line itself: gone, or an echo. Neither can carry an
// update, so the probe ends there. (A device server in telnet mode is told at the open.)
bool Discovery::Probe::isNoDisplayLine(const Bytes& sent, std::span<const std::uint8_t> got) {
    if (readFailed)
        record.outcome = ProbeOutcome::LinkClosed;
    else if (!got.empty() && std::equal(got.begin(), got.end(), sent.begin(), sent.end()))
        record.outcome = ProbeOutcome::Echo;
    else
        return false;
    return true;
}

// Two passes of "RPO" (then "POW" when "RPO" gets too short an answer). True when the
// display answered; inLoader when it refused "RPO" the way its loader does.
bool Discovery::Probe::queryPowerState(bool& inLoader) {
    for (int pass = 0; pass < 2; ++pass) {
        fixedPortStep();
        purgeAndWrite(makeControlQuery("RPO"));
        auto got = read(kPowerAnswerSize);
        if (got.size() >= kPowerAnswerSize) {
            if (readRpoAnswer(got)) return true;
        } else if (isNak(got)) {
            inLoader = true;
            return false;
        } else {
            write(makeControlQuery("POW"));  // no purge: whatever came late stays
            auto pow = read(kPowerAnswerSize);
            if (auto on = powAnswerPoweredOn(pow)) {
                poweredOn = *on;
                session.powerCommandStyle = PowStyle;
                session.answerAddress = 1;
                return true;
            }
        }
        if (pass == 0) {
            if (session.vcomMode) {
                write(makeControlSet("RTP", 1));
                clock.sleep(kVcomRetryPause);
            } else {
                clock.sleep(kRetryPause);
            }
        }
    }
    return false;
}

// Scans for 07 address 00 'R' 'P' 'O' value; value 0 means switched on.
bool Discovery::Probe::readRpoAnswer(std::span<const std::uint8_t> got) {
    session.powerCommandStyle = PonStyle;
    const auto rpo = findRpoAnswer(got);
    if (!rpo) return false;
    poweredOn = rpo->poweredOn;
    session.answerAddress = rpo->address;
    return true;
}

void Discovery::Probe::switchOn() {
    if (poweredOn) {
        clock.sleep(kAlreadyOnPause);
        return;
    }
    purgeAndWrite(session.powerCommandStyle == PowStyle ? makeControlSet("POW", 1)
                                                        : makeControlQuery("PON"));
    switchedOn = true;
    // The display needs this long to come up before it answers again.
    clock.sleep(session.image.modelName == "QRT4402" ? kSlowSwitchOnWait : kSwitchOnWait);
    read(kSwitchOnAnswerSize);
}

void Discovery::Probe::readModelName() {
    bool valid = false;
    for (int attempt = 0; attempt < 2 && !valid; ++attempt) {
        fixedPortStep();
        purgeAndWrite(makeControlQuery("MNA"));
        clock.sleep(kModelNamePause);
        auto got = read(kModelAnswerSize);
        valid = isModelNameAnswer(got);
        if (valid) {
            session.displayModelId = modelNameOf(got.subspan(6).first<kModelNameLength>());
            session.identityState = IdentityModelName;
        }
    }
    if (!valid) session.identityState = IdentityNoModelName;
    found = true;
    session.longSyncAnswer = session.image.kind != MainFirmwareA ? 1 : 0;
}

// The display already runs its loader: it counts as found if it acknowledges the
// identify frame or answers the restart frame with an ACK first.
void Discovery::Probe::loaderPath() {
    fixedPortStep();
    purgeAndWrite(loader::identify());
    clock.sleep(kIdentifyPause);
    if (isAck(read(3))) {
        session.identityState = IdentityNoModelName;
        session.longSyncAnswer = 1;
        found = true;
        return;
    }
    fixedPortStep();
    purgeAndWrite(loader::restart());
    clock.sleep(kRestartPause);
    if (beginsWithAck(read(kRestartAnswerSize))) {
        session.identityState = IdentityNoModelName;
        session.longSyncAnswer = 1;
        found = true;
        if (session.image.kind == MainFirmwareB) clock.sleep(kLoaderRestartWait);
    }
}

bool IsDisplayCompatible(ImageKind kind, const std::string& modelName, IdentityState identityState,
                         const std::string& displayModelId) {
    const bool modelNameOnHand =
        identityState == IdentityModelName || identityState == IdentityPlaceholder;
    if (!modelNameOnHand || !isMainFirmware(kind)) return true;
    return displayModelId.find(modelName) != std::string::npos;
}

}  // namespace tarvel
