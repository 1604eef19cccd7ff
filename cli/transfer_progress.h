#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/update_downloads.h"
#include "link/update_session.h"

namespace tarvel::cli {

// How far an update's transfer is: the bytes written of those it writes, the rate the
// link moves them at (the protocol's pauses left out), and the time left: the rest of the
// bytes at that rate plus the pauses still to come. One computation for the single run's
// bar and the fleet's live table.
struct TransferProgress {
    int percent = 0;  // 0..99 until the update ends
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
    double bytesPerSecond = 0;  // measured; 0 until enough bytes went to tell
    std::optional<double> secondsLeft;
};

// Where an update stands, in seconds since it began: all of it, and the share spent in the
// protocol's pauses; the pauses the whole update takes; and the rate of its line, which
// stands in for the measured one until enough bytes went to measure it.
struct TransferTimes {
    double elapsed = 0;
    double paused = 0;
    double scheduledPauses = 0;
    double lineBytesPerSecond = 0;
};
TransferProgress transferProgress(std::uint64_t sent, std::uint64_t total,
                                  const TransferTimes& times);

// What an update writes to the display, about: the ISP code of main firmware and the
// downloads' frames.
std::uint64_t updateBytes(const UpdateDownloads& downloads);

// "12,288 of 34,816 bytes  4.1 kB/s  0:05 left"
std::string transferText(const TransferProgress& progress);
// "4.1 kB/s"; empty when nothing was sent yet.
std::string rateText(double bytesPerSecond);
// "1:05"
std::string durationText(double seconds);

// Measures one display's update as it runs: the bytes written through its opener and the
// pauses taken through its clock, against the update's bytes and scheduled pauses. The run
// uses opener() and clock(); progress() may be read from another thread, but not while
// begin() runs.
class TransferMeter {
  public:
    TransferMeter(PortOpener& opener, Clock& clock);
    ~TransferMeter();
    PortOpener& opener();
    Clock& clock();

    // The update of these downloads for this session (as discovery left it) starts now.
    void begin(const UpdateSession& session, const UpdateDownloads& downloads);
    bool begun() const { return began_.has_value(); }
    // Before begin(): nothing to tell.
    std::optional<TransferProgress> progress() const;

  private:
    class Counters;
    std::unique_ptr<Counters> counters_;
    std::optional<Clock::TimePoint> began_;
    std::uint64_t bytesAtBegin_ = 0;
    std::chrono::microseconds pausedAtBegin_{0};
    std::uint64_t totalBytes_ = 0;
    std::chrono::microseconds scheduledPauses_{0};
    double lineBytesPerSecond_ = 0;
};

}  // namespace tarvel::cli
