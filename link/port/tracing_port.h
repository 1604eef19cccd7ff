#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "link/port/clock.h"
#include "link/port/serial_port.h"

namespace tarvel {

// One thing that happened on a traced port.
struct TraceEvent {
    enum class Kind { Open, OpenFailed, Close, Write, Read, Purge, Timeouts, Line, Pause };
    Clock::TimePoint at{};
    Kind kind = Kind::Open;
    std::string portName;
    std::vector<std::uint8_t> bytes;  // Write: the bytes written; Read: the bytes received
    std::string detail;               // Open/OpenFailed/Timeouts/Line: for people
    std::size_t requested = 0;        // Read: the most bytes asked for
    std::uint32_t baud = 0;           // Line: the rate set
    SerialTimeouts timeouts{};        // Timeouts: the values set
    Millis pause{0};                  // Pause: the protocol time asked for
};

// The record of every traced port, in order. Shared by the opener and its ports.
class TraceLog {
  public:
    void add(TraceEvent event);
    std::vector<TraceEvent> events() const;
    // One line per event: milliseconds since the first event, port, kind, hex bytes.
    void writeText(std::ostream& out) const;
    // From now on each event is also written to out as it happens, as a line of
    // writeText, and flushed: a reader can follow it, and a crash loses nothing.
    void streamTo(std::ostream& out);

  private:
    mutable std::mutex mutex_;
    std::vector<TraceEvent> events_;
    std::ostream* stream_ = nullptr;
};

// A PortOpener decorator: every port it opens records each frame written and read,
// with timestamps, into the log (for --trace FILE and for tests of the protocol).
// The trace names each port by the label given for its port name (the name as the user
// knows it, with its device), or by the name itself.
class TracingPortOpener final : public PortOpener {
  public:
    using PortLabel = std::function<std::string(const std::string&)>;
    TracingPortOpener(PortOpener& inner, TraceLog& log, PortLabel label = {})
        : inner_(inner), log_(log), label_(std::move(label)) {}
    OpenResult open(const std::string& portName, Clock& clock) override;

  private:
    PortOpener& inner_;
    TraceLog& log_;
    PortLabel label_;
};

// A Clock decorator that records every protocol pause in the log, so that a trace
// shows the waits between the frames as well.
class TracingClock final : public ClockDecorator {
  public:
    TracingClock(Clock& inner, TraceLog& log) : ClockDecorator(inner), log_(log) {}
    void sleep(Millis duration) override;

  private:
    TraceLog& log_;
};

const char* traceKindName(TraceEvent::Kind kind);

}  // namespace tarvel
