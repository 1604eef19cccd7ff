#pragma once
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/live_screen.h"
#include "cli/transfer_progress.h"
#include "link/update_stop.h"

namespace tarvel::cli {

// Takes SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl+C, Ctrl+Break and
// close events), and SIGWINCH where there is one, for the whole process while it lives and
// hands each to onSignal, on a thread of its own. Construct it before any other thread
// starts: the signals are blocked in every thread that starts later.
class SignalTaker {
  public:
    explicit SignalTaker(std::function<void(int)> onSignal);
    ~SignalTaker();
    SignalTaker(const SignalTaker&) = delete;
    SignalTaker& operator=(const SignalTaker&) = delete;

    // Windows: a console event, as the signal it stands for.
    void consoleEvent(int signal) { onSignal_(signal); }

  private:
    void takeSignals();

    std::function<void(int)> onSignal_;
    std::atomic<bool> ending_{false};
    std::thread thread_;
};

// What a stop by the signal left on the display, and how to recover, for people.
std::string stoppedMessage(const UpdateStop& stop, int signal);
// "SIGINT", "SIGTERM", "SIGHUP".
const char* signalName(int signal);
// Whether the signal says the terminal's size changed (SIGWINCH), not to stop.
bool isResize(int signal);

// What a signal does to a run, of one display or several: a display whose flash is
// untouched stops at once (the next frame is not sent, the port is closed and put back);
// one whose flash is being changed goes on after the first signal, since stopping would
// leave it without firmware, and a second signal within 10 s stops it at the next frame.
class StopPolicy {
  public:
    static constexpr std::chrono::seconds kInsistWindow{10};
    enum class Verdict {
        Stopped,  // every display stops before its flash changes
        Warned,   // some go on: the caller says so, and how to insist
        Insisted  // every display stops at the next frame
    };
    // This signal, now, for these displays' stops.
    Verdict apply(const std::vector<UpdateStop*>& stops, std::chrono::steady_clock::time_point now);
    // Of the displays a Warned verdict let go on, how many.
    std::size_t goingOn() const { return goingOn_; }

  private:
    bool warned_ = false;
    std::chrono::steady_clock::time_point lastWarning_{};
    std::size_t goingOn_ = 0;
};

// The warning a signal gets while flash is being written: what stopping would do, when the
// update finishes (from the estimate the bar or the table shows, when there is one), how to
// insist. goingOn: of a fleet, how many displays go on; none for a single display's run.
std::string goingOnWarning(std::optional<std::size_t> goingOn, std::optional<double> secondsLeft,
                           int signal);

// The signals of one display's run, under StopPolicy. Messages go above the live display.
class SignalStop {
  public:
    explicit SignalStop(std::FILE* out);
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    UpdateStop& stop() { return stop_; }
    // Where messages are shown, once there is a screen (made after this: it runs a thread),
    // and whether in colour.
    void showOn(LiveScreen* screen, bool colour);
    // The update's time left comes from this meter (none when null).
    void estimateFrom(const TransferMeter* meter);
    // The signal that stopped the run; 0 when none did.
    int stoppedBy() const { return stop_.stopRequested() ? lastSignal_.load() : 0; }
    // The exit status of a run a signal stopped: 128 + the signal's number.
    int exitStatus() const { return 128 + stoppedBy(); }
    // One line for people: what the stop left on the display, and how to recover.
    std::string stoppedMessage() const;

  private:
    void onSignal(int signal);
    void say(const std::string& line, Tone tone);

    std::FILE* out_;
    UpdateStop stop_;
    // Stored before the stop is requested, so that whoever sees the stop sees its cause.
    std::atomic<int> lastSignal_{0};
    StopPolicy policy_;
    std::mutex signalMutex_;
    LiveScreen* screen_ = nullptr;
    bool colour_ = false;
    const TransferMeter* meter_ = nullptr;
    SignalTaker taker_;  // last: signals come only once the rest is ready
};

}  // namespace tarvel::cli
