#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "link/port/clock.h"
#include "sim/display.h"
#include "sim/host_line.h"
#include "sim/transcript.h"

namespace tarvel::sim {

struct RunOptions {
    // Real time = display time x timeScale: shortens every delay of the display (and the
    // wire time) together, for fast tests.
    double timeScale = 1.0;
    // Every byte takes its time on a real line (10 bits at the host's speed): answers go
    // out paced, and a received frame is acted on only once its last byte would have arrived.
    bool wireTime = false;
    std::optional<std::filesystem::path> transcriptFile;  // JSON lines
    bool keepTranscript = false;                          // in memory, for tests
    std::optional<double> exitAfterSeconds;               // real seconds
};

// Moves bytes between a HostLine and a Display, applying the line's timing. Thread-safe
// where marked: one thread calls run(), others may stop it and read the state.
class LineRunner {
  public:
    LineRunner(Scenario scenario, HostLine& line, RunOptions options, Clock& clock);
    ~LineRunner();
    LineRunner(const LineRunner&) = delete;
    LineRunner& operator=(const LineRunner&) = delete;

    // Until stop(), the exit time, or stopDescriptor (when not -1) becomes readable.
    void run(int stopDescriptor = -1);
    void stop();  // thread-safe
    // Switches the display's mains (Display::switchMainsOff/On); an answer on its way out
    // is cut where it is. Thread-safe.
    void switchMains(bool on);
    DisplayReport report() const;                     // thread-safe
    std::vector<TranscriptEntry> transcript() const;  // thread-safe

  private:
    // A byte on its way in, or (hostLeft) the moment the host closed its port.
    struct InByte {
        double arrivalMs;
        std::uint8_t byte;
        std::uint32_t baud;
        bool hostLeft = false;
    };
    // An answer on its way out. With wire time its bytes leave one by one once the line
    // is free: byte i is through at startMs + (i + 1) x byteMs.
    struct OutAnswer {
        Answer answer;
        bool started = false;
        double startMs = 0;
        double byteMs = 0;
        std::size_t sent = 0;
    };

    double realMs() const;
    double displayNow() const { return realMs() / options_.timeScale; }
    double byteTimeMs(std::uint32_t baud) const;
    void step(double nowMs, bool lineEnded = false);
    bool hungUp();
    void takeInput(const std::vector<std::uint8_t>& bytes, std::uint32_t baud, double nowMs);
    void noteHostPresence(double nowMs);
    void feedDue(double nowMs);
    void sendDue(double nowMs);
    void recordHeard(double nowMs, bool lineEnded);
    void record(TranscriptEntry entry);
    double nextEventMs() const;
    int waitMillis(double nowMs, bool hostAway) const;
    bool exitTimeReached() const;

    mutable std::mutex mutex_;
    Display display_;
    HostLine& line_;
    RunOptions options_;
    Clock& clock_;
    Clock::TimePoint started_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};

    std::deque<InByte> inbound_;
    std::deque<OutAnswer> outbound_;
    bool hostConnected_ = false;
    double rxLineFreeMs_ = 0;
    double txLineFreeMs_ = 0;
    std::ofstream transcriptFile_;
    std::vector<TranscriptEntry> transcript_;
};

}  // namespace tarvel::sim
