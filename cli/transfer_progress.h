#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/observer.h"
#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/update_downloads.h"
#include "link/update_session.h"

namespace tarvel::cli {

// How far an update is: the bytes the display has answered for of those it gets, the rate
// the link moves them at (the protocol's pauses left out), and the time left until the
// display is switched on again: the rest of the bytes at that rate plus the pauses still
// to come. One computation for the single run's bar, the fleet's live table and the
// signal warning.
struct TransferProgress {
    int percent = 0;  // 0..99 until the update ends
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
    double bytesPerSecond = 0;  // measured; 0 until enough bytes went to tell
    std::optional<double> secondsLeft;
};

// Where an update stands, in seconds: the rate measured so far (0: not yet) and the line's
// own, which stands in until then; what is left of the pause running now; and the pauses
// still to come, each phase counted for no more than its own share, so that a retry's
// pauses never take from a later phase's.
struct TransferTimes {
    double bytesPerSecond = 0;
    double lineBytesPerSecond = 0;
    double pauseRemaining = 0;
    double pausesToCome = 0;
};
TransferProgress transferProgress(std::uint64_t sent, std::uint64_t total,
                                  const TransferTimes& times);

// The pauses still to come when the update is in phase `current` of these budgets, having
// paused `takenInPhase` in it: the rest of this phase's budget (never below nothing) and
// every later phase's.
double pausesToCome(const std::vector<double>& budgets, std::size_t current, double takenInPhase);

// What an update writes to the display, about: the ISP code of main firmware and the
// downloads' frames.
std::uint64_t updateBytes(const UpdateDownloads& downloads);

// "12,288 of 34,816 bytes  4.1 kB/s  0:05 left"
std::string transferText(const TransferProgress& progress);
// "4.1 kB/s"; empty when nothing was sent yet.
std::string rateText(double bytesPerSecond);
// 1034816 as "1,034,816": every count of bytes and blocks people read.
std::string thousandsText(std::uint64_t n);
// "1:05"
std::string durationText(double seconds);
// "0:05 left": whole seconds, rounded up.
std::string timeLeftText(double seconds);

// Measures one display's update as it runs, from the update's start to the display
// switched on again: the bytes written through its opener (a frame counts once the
// display answered it, and a frame sent again does not count again), the pauses taken
// through its clock (the one running counts as it runs), and the phases its observer sees
// begin, against the update's bytes and the pauses each phase is scheduled to take. The run
// uses opener(), clock() and observer() (which passes everything on to the observer given);
// progress() may be read from any thread.
class TransferMeter {
  public:
    TransferMeter(PortOpener& opener, Clock& clock, EngineObserver& shown);
    ~TransferMeter();
    PortOpener& opener();
    Clock& clock();
    EngineObserver& observer();

    // The update of these downloads for this session (as discovery left it) starts now; the
    // power-on after a success is its last phase.
    void begin(const UpdateSession& session, const UpdateDownloads& downloads);
    bool begun() const;
    // Before begin(): nothing to tell.
    std::optional<TransferProgress> progress() const;

  private:
    class Counters;
    std::unique_ptr<Counters> counters_;
};

}  // namespace tarvel::cli
