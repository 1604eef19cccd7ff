#pragma once
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "link/observer.h"
#include "link/update_stop.h"

namespace tarvel::cli {

// SIGINT, SIGTERM and SIGHUP during a run. While the display's flash is untouched a
// signal stops the run at once (the next frame is not sent, the port is closed and put
// back). Once the flash is being changed the first signal only warns, since stopping
// would leave the display without firmware, and says when the update will be done; a
// second one within 10 s stops it at the next frame. The signals are taken by a thread
// of its own (sigtimedwait), blocked in every other thread: construct this before any
// other thread starts. On Windows the console's Ctrl+C (as SIGINT), Ctrl+Break and close
// events (as SIGTERM) do the same.
//
// It also passes the engine's reports on to the printer, keeping the progress for the
// estimate of the time left.
// Takes SIGINT, SIGTERM and SIGHUP (on Windows the console's Ctrl+C, Ctrl+Break and
// close events) for the whole process while it lives and hands each to onSignal, on a
// thread of its own. Construct it before any other thread starts: the signals are blocked
// in every thread that starts later.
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

class SignalStop final : public EngineObserver {
  public:
    static constexpr std::chrono::seconds kInsistWindow{10};

    SignalStop(EngineObserver& shown, std::FILE* out);
    ~SignalStop() override;
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    UpdateStop& stop() { return stop_; }
    // The signal that stopped the run; 0 when none did.
    int stoppedBy() const { return stop_.stopRequested() ? lastSignal_.load() : 0; }
    // The exit status of a run a signal stopped: 128 + the signal's number.
    int exitStatus() const { return 128 + stoppedBy(); }
    // One line for people: what the stop left on the display, and how to recover.
    std::string stoppedMessage() const;

    void onStatus(const std::string& text) override { shown_.onStatus(text); }
    void onProgress(int position, int maximum) override;

  private:
    void onSignal(int signal);
    // Seconds until the update is done, from its pace so far.
    long secondsLeft() const;

    EngineObserver& shown_;
    std::FILE* out_;
    UpdateStop stop_;
    // Stored before the stop is requested, so that whoever sees the stop sees its cause.
    std::atomic<int> lastSignal_{0};
    // The update's bar (range 100): when it started, how far it is.
    std::atomic<long long> updateStartedMs_{-1};
    std::atomic<int> updatePercent_{0};
    std::chrono::steady_clock::time_point lastWarning_{};
    bool warned_ = false;
    std::mutex signalMutex_;
    SignalTaker taker_;  // last: signals come only once the rest is ready
};

}  // namespace tarvel::cli
