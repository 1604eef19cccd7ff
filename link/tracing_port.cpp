#include "link/tracing_port.h"

#include <chrono>
#include <cstdio>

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

class TracingPort final : public SerialPort {
public:
    TracingPort(std::unique_ptr<SerialPort> inner, std::string name, Clock& clock, TraceLog& log)
        : inner_(std::move(inner)), name_(std::move(name)), clock_(clock), log_(log) {}
    ~TracingPort() override {
        inner_.reset();
        record(Kind::Close);
    }

    bool setQueueSizes(std::size_t input, std::size_t output) override {
        return inner_->setQueueSizes(input, output);
    }
    bool setLine(std::uint32_t baudRate) override {
        bool ok = inner_->setLine(baudRate);
        record(Kind::Line, {}, std::to_string(baudRate) + " baud" + (ok ? "" : " (refused)"));
        return ok;
    }
    bool getTimeouts(SerialTimeouts& out) override { return inner_->getTimeouts(out); }
    bool setTimeouts(const SerialTimeouts& timeouts) override {
        bool ok = inner_->setTimeouts(timeouts);
        record(Kind::Timeouts, {}, describeTimeouts(timeouts) + (ok ? "" : " (refused)"));
        return ok;
    }
    bool purge() override {
        record(Kind::Purge);
        return inner_->purge();
    }
    std::size_t write(std::span<const std::uint8_t> bytes) override {
        record(Kind::Write, {bytes.begin(), bytes.end()});
        return inner_->write(bytes);
    }
    ReadResult read(std::span<std::uint8_t> buffer) override {
        ReadResult r = inner_->read(buffer);
        auto got = buffer.first(r.count);
        record(Kind::Read, {got.begin(), got.end()},
               "max " + std::to_string(buffer.size()) + (r.ok ? "" : " (failed)"));
        return r;
    }

private:
    void record(Kind kind, std::vector<std::uint8_t> bytes = {}, std::string detail = {}) {
        log_.add({clock_.now(), kind, name_, std::move(bytes), std::move(detail)});
    }

    std::unique_ptr<SerialPort> inner_;
    std::string name_;
    Clock& clock_;
    TraceLog& log_;
};
}  // namespace

void TraceLog::add(TraceEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
}

std::vector<TraceEvent> TraceLog::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void TraceLog::writeText(std::ostream& out) const {
    std::lock_guard lock(mutex_);
    if (events_.empty()) return;
    const auto start = events_.front().at;
    for (const TraceEvent& e : events_) {
        auto us = std::chrono::duration_cast<std::chrono::microseconds>(e.at - start).count();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%10.3f", static_cast<double>(us) / 1000.0);
        out << stamp << ' ' << e.portName << ' ' << traceKindName(e.kind);
        for (std::uint8_t b : e.bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02X", b);
            out << hex;
        }
        if (!e.detail.empty()) out << " (" << e.detail << ')';
        out << '\n';
    }
}

OpenResult TracingPortOpener::open(const std::string& portName, Clock& clock) {
    OpenResult r = inner_.open(portName, clock);
    if (!r.port) {
        log_.add({clock.now(), Kind::OpenFailed, portName, {}, r.reason});
        return r;
    }
    log_.add({clock.now(), Kind::Open, portName, {}, r.reason});
    r.port = std::make_unique<TracingPort>(std::move(r.port), portName, clock, log_);
    return r;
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
    }
    return "?";
}

}  // namespace tarvel
