#pragma once
// An in-memory display line for fuzzing the engine: every open and every read takes its
// outcome from the fuzzer's script, pauses cost nothing, and every frame written is kept
// so that the target can judge what the engine sent.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "link/port/clock.h"
#include "link/port/serial_port.h"

namespace tarvel::fuzz {

// Protocol time that passes only when the engine pauses or a read runs into its timeout.
class InstantClock final : public Clock {
  public:
    TimePoint now() const override { return now_; }
    void sleep(Millis duration) override { now_ += duration; }
    std::chrono::microseconds scaled(Millis duration) const override { return duration; }
    void advance(Millis duration) { now_ += duration; }

  private:
    TimePoint now_{};
};

// One read: after which write it ran, what it returned, and whether every byte of it
// was answered to that write (not left over from an earlier one).
struct ReadEntry {
    std::size_t writesBefore = 0;
    std::vector<std::uint8_t> bytes;
    bool fresh = false;
};

// What the fuzzer's script and the engine did on the line.
struct LineLog {
    std::vector<std::vector<std::uint8_t>> writes;
    std::vector<ReadEntry> reads;
    std::size_t operations = 0;
    int openPorts = 0;
};

// The script: one byte per open (a few values refuse it), then one answer instruction
// per read that finds nothing pending. Instructions: 0 silence, 1 ACK, 2 NAK, 3 what a
// healthy display would answer the last frame, n >= 4 the next n - 3 bytes raw.
// Answer bytes the read does not take stay pending until the next read or a purge, as
// on a real line. An exhausted script is silence and refuses every open.
class LineScript {
  public:
    explicit LineScript(FuzzInput input) : input_(input) {}
    bool nextOpenSucceeds();
    void answerTo(const std::vector<std::uint8_t>& lastWrite, std::deque<std::uint8_t>& pending);

  private:
    FuzzInput input_;
};

class ScriptedPort final : public SerialPort {
  public:
    ScriptedPort(LineScript& script, LineLog& log, InstantClock& clock);
    ~ScriptedPort() override;

    bool setQueueSizes(std::size_t, std::size_t) override { return count(); }
    bool setLine(std::uint32_t) override { return count(); }
    bool getTimeouts(SerialTimeouts& out) override;
    bool setTimeouts(const SerialTimeouts& timeouts) override;
    bool purge() override;
    std::size_t write(std::span<const std::uint8_t> bytes) override;
    ReadResult read(std::span<std::uint8_t> buffer) override;

  private:
    bool count();

    LineScript& script_;
    LineLog& log_;
    InstantClock& clock_;
    SerialTimeouts timeouts_{};
    std::deque<std::uint8_t> pending_;
    std::size_t pendingAnswersWrites_ = 0;  // writes made when the pending bytes were answered
};

class ScriptedOpener final : public PortOpener {
  public:
    ScriptedOpener(LineScript& script, LineLog& log, InstantClock& clock)
        : script_(script), log_(log), clock_(clock) {}
    OpenResult open(const std::string& portName, Clock& clock) override;

  private:
    LineScript& script_;
    LineLog& log_;
    InstantClock& clock_;
};

}  // namespace tarvel::fuzz
