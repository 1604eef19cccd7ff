#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "link/port/clock.h"
#include "link/port/port_state.h"

namespace tarvel {

// The five timeouts of a serial port, in milliseconds, with the semantics every
// protocol step relies on: a read of up to n bytes returns when n bytes have arrived,
// when more than readInterval passes between two received bytes, or when
// readTotalConstant + n * readTotalMultiplier has passed since the read began.
// readInterval = kImmediateRead with both totals 0 returns at once with what is buffered.
struct SerialTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;

    bool operator==(const SerialTimeouts&) const = default;
};
inline constexpr std::uint32_t kImmediateRead = 0xFFFFFFFFu;

struct ReadResult {
    bool ok = false;
    std::size_t count = 0;
};

// Why a port could not be opened; the wizard only needs to know that it failed, the
// command-line tool tells the user the cause.
// Console: a system console or this program's own terminal, which a search never opens.
enum class OpenError { None, NotFound, Busy, PermissionDenied, Absent, Refused, Console, Other };

// One open port. Used synchronously by the thread that opened it.
class SerialPort {
  public:
    virtual ~SerialPort() = default;
    virtual bool setQueueSizes(std::size_t input, std::size_t output) = 0;
    // 8 data bits, no parity, one stop bit, abort-on-error, at the given rate.
    virtual bool setLine(std::uint32_t baudRate) = 0;
    virtual bool getTimeouts(SerialTimeouts& out) = 0;
    virtual bool setTimeouts(const SerialTimeouts& timeouts) = 0;
    // Discards both directions' pending bytes.
    virtual bool purge() = 0;
    // Synchronous write bounded by the write timeouts; returns the count written.
    virtual std::size_t write(std::span<const std::uint8_t> bytes) = 0;
    // Synchronous read bounded by the read timeouts.
    virtual ReadResult read(std::span<std::uint8_t> buffer) = 0;
};

struct OpenResult {
    OpenResult() = default;
    OpenResult(std::unique_ptr<SerialPort> opened, OpenError failure = OpenError::None,
               std::string why = {})
        : port(std::move(opened)), error(failure), reason(std::move(why)) {}

    std::unique_ptr<SerialPort> port;
    OpenError error = OpenError::None;
    std::string reason;  // for people: the device and the system's own words
    std::string device;  // the device the port name stands for, when it was looked up
    // Busy or Console found in the system's records before the device was opened.
    std::optional<PortState> state;

    const std::string& cause() const { return openFailureCause(state, reason); }

    // A port that did not open: the reason names the device, then what went wrong.
    static OpenResult failed(OpenError error, const std::string& device, const std::string& what) {
        return OpenResult{nullptr, error, device + ": " + what};
    }
};

// Opens a port by its system name ("\\.\COM5"), resolving it to a device. Injected
// wherever a port is opened, so that tests and tools can choose the devices.
class PortOpener {
  public:
    virtual ~PortOpener() = default;
    virtual OpenResult open(const std::string& portName, Clock& clock) = 0;
};

// A port that passes every call to the one it wraps, as ClockDecorator does for clocks: the
// ports that add to another (tracing, stopping, counting, a test's cut line) override only
// what they add.
class PortDecorator : public SerialPort {
  public:
    explicit PortDecorator(std::unique_ptr<SerialPort> inner) : inner_(std::move(inner)) {}
    bool setQueueSizes(std::size_t input, std::size_t output) override {
        return inner_->setQueueSizes(input, output);
    }
    bool setLine(std::uint32_t baudRate) override { return inner_->setLine(baudRate); }
    bool getTimeouts(SerialTimeouts& out) override { return inner_->getTimeouts(out); }
    bool setTimeouts(const SerialTimeouts& timeouts) override {
        return inner_->setTimeouts(timeouts);
    }
    bool purge() override { return inner_->purge(); }
    std::size_t write(std::span<const std::uint8_t> bytes) override { return inner_->write(bytes); }
    ReadResult read(std::span<std::uint8_t> buffer) override { return inner_->read(buffer); }

  protected:
    std::unique_ptr<SerialPort> inner_;
};

// An opener that opens through another and hands out each port it opened wrapped.
class PortOpenerDecorator : public PortOpener {
  public:
    explicit PortOpenerDecorator(PortOpener& inner) : inner_(inner) {}
    OpenResult open(const std::string& portName, Clock& clock) override {
        OpenResult opened = inner_.open(portName, clock);
        if (opened.port) opened.port = wrap(std::move(opened.port), portName, clock);
        return opened;
    }

  protected:
    // The port to hand out in place of the one the inner opener opened.
    virtual std::unique_ptr<SerialPort> wrap(std::unique_ptr<SerialPort> opened,
                                             const std::string& portName, Clock& clock) = 0;

    PortOpener& inner_;
};

}  // namespace tarvel
