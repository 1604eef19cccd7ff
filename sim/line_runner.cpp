#include "sim/line_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace tarvel::sim {
namespace {
constexpr double kNever = std::numeric_limits<double>::infinity();
constexpr int kHostAwayPollMs = 5;   // while nobody holds the line, look again this often
constexpr int kLongestWaitMs = 50;   // so quiet-line and exit checks run even when idle
constexpr double kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
// However short the time scale, a frame is not given up for a pause shorter than this
// (real time): a busy machine may leave that much between two chunks of one frame.
constexpr double kShortestReceiveGapMs = 50;

Scenario withRealGapFloor(Scenario scenario, double timeScale) {
    if (timeScale > 0)
        scenario.receiveGapMs = std::max(scenario.receiveGapMs, kShortestReceiveGapMs / timeScale);
    return scenario;
}
}  // namespace

LineRunner::LineRunner(Scenario scenario, HostLine& line, RunOptions options, Clock& clock)
    : display_(withRealGapFloor(std::move(scenario), options.timeScale)),
      line_(line),
      options_(std::move(options)),
      clock_(clock),
      started_(clock.now()) {
    if (options_.timeScale <= 0) options_.timeScale = 1;
    if (::pipe(wake_) == 0) {
        for (int fd : wake_) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    if (options_.transcriptFile) transcriptFile_.open(*options_.transcriptFile, std::ios::trunc);
}

LineRunner::~LineRunner() {
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

double LineRunner::realMs() const {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock_.now() - started_);
    return static_cast<double>(elapsed.count()) / 1000.0;
}

double LineRunner::byteTimeMs(std::uint32_t baud) const {
    return baud == 0 ? 0 : kBitsPerByte * 1000.0 / baud;
}

void LineRunner::stop() {
    stopping_ = true;
    if (wake_[1] >= 0) {
        char c = 1;
        [[maybe_unused]] auto n = ::write(wake_[1], &c, 1);
    }
}

void LineRunner::switchMains(bool on) {
    std::lock_guard lock(mutex_);
    const double now = displayNow();
    feedDue(now);  // what arrived before the switch is heard before it
    if (on) {
        display_.switchMainsOn(now);
        return;
    }
    display_.switchMainsOff(now);
    outbound_.clear();
}

bool LineRunner::exitTimeReached() const {
    return options_.exitAfterSeconds && realMs() >= *options_.exitAfterSeconds * 1000.0;
}

void LineRunner::run(int stopDescriptor) {
    std::vector<std::uint8_t> input;
    while (!stopping_ && !exitTimeReached()) {
        double now = displayNow();
        step(now);
        if (hungUp()) break;
        int lineFd = line_.waitDescriptor();
        noteHostPresence(now);
        pollfd fds[3] = {{wake_[0], POLLIN, 0}, {stopDescriptor, POLLIN, 0}, {lineFd, POLLIN, 0}};
        int ready = ::poll(fds, 3, waitMillis(now, lineFd < 0));
        if (ready < 0 && errno != EINTR) break;
        if ((fds[0].revents | fds[1].revents) & (POLLIN | POLLHUP)) break;
        if (lineFd >= 0 && fds[2].revents) {
            input.clear();
            line_.readAvailable(input);
            if (!input.empty()) {
                std::lock_guard lock(mutex_);
                takeInput(input, line_.hostBaud(), displayNow());
            }
        }
    }
    step(displayNow(), true);
}

// The display's line goes away for good at a hangup fault: nothing reaches it any more.
bool LineRunner::hungUp() {
    std::lock_guard lock(mutex_);
    if (!display_.hungUp()) return false;
    line_.hangUp();
    return true;
}

void LineRunner::step(double nowMs, bool lineEnded) {
    std::lock_guard lock(mutex_);
    feedDue(nowMs);
    recordHeard(nowMs, lineEnded);
    sendDue(nowMs);
}

void LineRunner::takeInput(const std::vector<std::uint8_t>& bytes, std::uint32_t baud,
                           double nowMs) {
    double byteMs = options_.wireTime ? byteTimeMs(baud ? baud : display_.listeningBaud()) : 0;
    double at = std::max(nowMs, rxLineFreeMs_);
    for (std::uint8_t b : bytes) {
        at += byteMs;
        inbound_.push_back({at, b, baud});
    }
    rxLineFreeMs_ = at;
}

// When the host closes its port, whatever it sent before still arrives first.
void LineRunner::noteHostPresence(double nowMs) {
    bool connected = line_.hostConnected();
    if (connected == hostConnected_) return;
    hostConnected_ = connected;
    if (connected) return;
    std::lock_guard lock(mutex_);
    inbound_.push_back({std::max(nowMs, rxLineFreeMs_), 0, 0, true});
}

void LineRunner::feedDue(double nowMs) {
    while (!inbound_.empty() && inbound_.front().arrivalMs <= nowMs) {
        const InByte& in = inbound_.front();
        if (in.hostLeft) {
            display_.hostLeft(in.arrivalMs);
        } else {
            display_.receive(in.byte, in.arrivalMs, in.baud);
        }
        inbound_.pop_front();
    }
    for (Answer& a : display_.takeAnswers()) {
        auto later =
            std::upper_bound(outbound_.begin(), outbound_.end(), a.dueMs,
                             [](double due, const OutAnswer& o) { return due < o.answer.dueMs; });
        outbound_.insert(later, OutAnswer{std::move(a)});
    }
}

void LineRunner::sendDue(double nowMs) {
    while (!outbound_.empty() && outbound_.front().answer.dueMs <= nowMs) {
        OutAnswer& out = outbound_.front();
        if (!out.started) {
            out.started = true;
            out.startMs = std::max(out.answer.dueMs, txLineFreeMs_);
            std::uint32_t baud = line_.hostBaud();
            out.byteMs = options_.wireTime ? byteTimeMs(baud ? baud : display_.listeningBaud()) : 0;
        }
        const Bytes& bytes = out.answer.bytes;
        std::size_t through = bytes.size();
        if (out.byteMs > 0) {
            double sent = std::floor((nowMs - out.startMs) / out.byteMs);
            through = static_cast<std::size_t>(std::clamp(sent, 0.0, double(bytes.size())));
        }
        if (through > out.sent) {
            line_.send(std::span(bytes).subspan(out.sent, through - out.sent));
            out.sent = through;
        }
        if (out.sent < bytes.size()) return;  // the rest when the line has carried it
        txLineFreeMs_ = out.startMs + out.byteMs * static_cast<double>(bytes.size());
        record({realMs(), true, bytes, line_.hostBaud(), out.answer.name, {}});
        outbound_.pop_front();
    }
}

void LineRunner::recordHeard(double nowMs, bool lineEnded) {
    for (HeardFrame& h : display_.takeHeard(nowMs, lineEnded))
        record({h.timeMs * options_.timeScale, false, std::move(h.bytes), h.baud, std::move(h.name),
                std::move(h.note)});
}

void LineRunner::record(TranscriptEntry entry) {
    if (transcriptFile_.is_open()) transcriptFile_ << transcriptLine(entry) << '\n' << std::flush;
    if (options_.keepTranscript) transcript_.push_back(std::move(entry));
}

double LineRunner::nextEventMs() const {
    double next = inbound_.empty() ? kNever : inbound_.front().arrivalMs;
    if (!outbound_.empty()) {
        const OutAnswer& out = outbound_.front();
        double due =
            out.started ? out.startMs + out.byteMs * double(out.sent + 1) : out.answer.dueMs;
        next = std::min(next, due);
    }
    return next;
}

int LineRunner::waitMillis(double nowMs, bool hostAway) const {
    std::lock_guard lock(mutex_);
    double waitMs = kLongestWaitMs;
    double next = nextEventMs();
    if (next != kNever) waitMs = std::min(waitMs, (next - nowMs) * options_.timeScale);
    if (hostAway) waitMs = std::min<double>(waitMs, kHostAwayPollMs);
    if (options_.exitAfterSeconds)
        waitMs = std::min(waitMs, *options_.exitAfterSeconds * 1000.0 - realMs());
    return static_cast<int>(std::ceil(std::max(waitMs, 0.0)));
}

DisplayReport LineRunner::report() const {
    std::lock_guard lock(mutex_);
    return display_.report(displayNow());
}

std::vector<TranscriptEntry> LineRunner::transcript() const {
    std::lock_guard lock(mutex_);
    return transcript_;
}

}  // namespace tarvel::sim
