#include "link/port/tracing_port.h"

#include <chrono>
#include <cstdio>

#include "base/hex_text.h"

namespace tarvel {
namespace {
using Kind = TraceEvent::Kind;

std::string describeTimeouts(const SerialTimeouts& t) {
    char text[128];
    std::snprintf(text, sizeof text, "interval %u, read %u+%u*n, write %u+%u*n", t.readInterval,
                  t.readTotalConstant, t.readTotalMultiplier, t.writeTotalConstant,
                  t.writeTotalMultiplier);
    return text;
}

class TracingPort final : public PortDecorator {
  public:
    TracingPort(std::unique_ptr<SerialPort> inner, std::string name, Clock& clock, TraceLog& log)
        : PortDecorator(std::move(inner)), name_(std::move(name)), clock_(clock), log_(log) {}
    ~TracingPort() override {
        inner_.reset();
        log_.add(event(Kind::Close));
    }

    bool setLine(std::uint32_t baudRate) override {
        bool ok = inner_->setLine(baudRate);
        TraceEvent e = event(Kind::Line);
        e.baud = baudRate;
        e.detail = std::to_string(baudRate) + " baud" + (ok ? "" : " (refused)");
        log_.add(std::move(e));
        return ok;
    }
    bool setTimeouts(const SerialTimeouts& timeouts) override {
        bool ok = inner_->setTimeouts(timeouts);
        TraceEvent e = event(Kind::Timeouts);
        e.timeouts = timeouts;
        e.detail = describeTimeouts(timeouts) + (ok ? "" : " (refused)");
        log_.add(std::move(e));
        return ok;
    }
    bool purge() override {
        log_.add(event(Kind::Purge));
        return inner_->purge();
    }
    std::size_t write(std::span<const std::uint8_t> bytes) override {
        TraceEvent e = event(Kind::Write);
        e.bytes.assign(bytes.begin(), bytes.end());
        log_.add(std::move(e));
        return inner_->write(bytes);
    }
    ReadResult read(std::span<std::uint8_t> buffer) override {
        ReadResult r = inner_->read(buffer);
        TraceEvent e = event(Kind::Read);
        e.bytes.assign(buffer.begin(), buffer.begin() + static_cast<long>(r.count));
        e.requested = buffer.size();
        e.detail = "max " + std::to_string(buffer.size()) + (r.ok ? "" : " (failed)");
        log_.add(std::move(e));
        return r;
    }

  private:
    TraceEvent event(Kind kind) const {
        TraceEvent e;
        e.at = clock_.now();
        e.kind = kind;
        e.portName = name_;
        return e;
    }

    std::string name_;
    Clock& clock_;
    TraceLog& log_;
};
}  // namespace

namespace {
constexpr const char* kTraceHeader =
    "# milliseconds since the first event, port, event, bytes (hexadecimal)\n";

void writeLine(std::ostream& out, const TraceEvent& e, Clock::TimePoint start) {
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(e.at - start).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%10.3f", static_cast<double>(us) / 1000.0);
    out << stamp << ' ' << (e.portName.empty() ? "-" : e.portName) << ' ' << traceKindName(e.kind);
    if (!e.bytes.empty()) out << ' ' << hexText(e.bytes, " ");
    if (!e.detail.empty()) out << " (" << e.detail << ')';
    out << '\n';
}
}  // namespace

void TraceLog::add(TraceEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    if (!stream_) return;
    if (events_.size() == 1) *stream_ << kTraceHeader;
    writeLine(*stream_, events_.back(), events_.front().at);
    stream_->flush();
}

std::vector<TraceEvent> TraceLog::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void TraceLog::writeText(std::ostream& out) const {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return;
    out << kTraceHeader;
    for (const TraceEvent& e : events_) writeLine(out, e, events_.front().at);
}

void TraceLog::streamTo(std::ostream& out) {
    std::lock_guard lock(mutex_);
    stream_ = &out;
    if (events_.empty()) return;
    out << kTraceHeader;
    for (const TraceEvent& e : events_) writeLine(out, e, events_.front().at);
    out.flush();
}

OpenResult TracingPortOpener::open(const std::string& portName, Clock& clock) {
    OpenResult r = inner_.open(portName, clock);
    TraceEvent e;
    e.at = clock.now();
    e.kind = r.port ? Kind::Open : Kind::OpenFailed;
    const std::string shown = label_ ? label_(portName) : portName;
    e.portName = shown;
    e.detail = r.reason;
    log_.add(std::move(e));
    if (!r.port) return r;
    r.port = std::make_unique<TracingPort>(std::move(r.port), shown, clock, log_);
    return r;
}

void TracingClock::sleep(Millis duration) {
    TraceEvent e;
    e.at = inner_.now();
    e.kind = Kind::Pause;
    e.pause = duration;
    e.detail = std::to_string(duration.count()) + " ms";
    log_.add(std::move(e));
    inner_.sleep(duration);
}

const char* traceKindName(TraceEvent::Kind kind) {
    switch (kind) {
        case Kind::Open:
            return "open";
        case Kind::OpenFailed:
            return "open-failed";
        case Kind::Close:
            return "close";
        case Kind::Write:
            return "write";
        case Kind::Read:
            return "read";
        case Kind::Purge:
            return "purge";
        case Kind::Timeouts:
            return "timeouts";
        case Kind::Line:
            return "line";
        case Kind::Pause:
            return "pause";
    }
    return "?";
}

}  // namespace tarvel
