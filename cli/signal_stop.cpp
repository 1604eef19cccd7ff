#include "cli/signal_stop.h"

#include <csignal>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#include <signal.h>
#include <time.h>
#endif

namespace tarvel::cli {
namespace {
constexpr int kUpdateRange = 100;

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
#ifdef SIGHUP
        case SIGHUP:
            return "SIGHUP";
#endif
    }
    return "a signal";
}

namespace {

#ifdef _WIN32
// The console's Ctrl+C, Ctrl+Break and close events come on a thread of their own; the
// handler reaches the one SignalTaker of the run through this.
std::atomic<SignalTaker*> consoleTaker{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event) {
    SignalTaker* taker = consoleTaker.load();
    if (!taker) return FALSE;
    taker->consoleEvent(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}
#else
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}
#endif
}  // namespace

SignalTaker::SignalTaker(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
#ifdef _WIN32
    consoleTaker = this;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    thread_ = std::thread([this] { takeSignals(); });
#endif
}

SignalTaker::~SignalTaker() {
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    consoleTaker = nullptr;
#endif
    ending_ = true;
    if (thread_.joinable()) thread_.join();
}

void SignalTaker::takeSignals() {
#ifndef _WIN32
    const sigset_t set = stopSignals();
    // Wakes now and then to see whether the run has ended.
    const timespec wake{0, 100'000'000};
    while (!ending_) {
        const int signal = sigtimedwait(&set, nullptr, &wake);
        if (signal > 0) onSignal_(signal);
    }
#endif
}

SignalStop::SignalStop(EngineObserver& shown, std::FILE* out)
    : shown_(shown), out_(out), taker_([this](int signal) { onSignal(signal); }) {}

SignalStop::~SignalStop() = default;

void SignalStop::onSignal(int signal) {
    std::lock_guard lock(signalMutex_);
    const auto now = std::chrono::steady_clock::now();
    if (stop_.stopRequested()) return;
    lastSignal_ = signal;
    if (stop_.requestBeforeFlash()) return;
    if (warned_ && now - lastWarning_ <= kInsistWindow) {
        stop_.requestNow();
        std::fprintf(out_, "Stopping at the next frame.\n");
        std::fflush(out_);
        return;
    }
    warned_ = true;
    lastWarning_ = now;
    std::fprintf(out_,
                 "The display's flash is being written: stopping now leaves the display "
                 "without firmware. The update finishes in about %ld seconds; send %s again "
                 "within %lld seconds to stop anyway.\n",
                 secondsLeft(), signalName(signal), static_cast<long long>(kInsistWindow.count()));
    std::fflush(out_);
}

void SignalStop::onProgress(int position, int maximum) {
    if (maximum == kUpdateRange) {
        long long unset = -1;
        updateStartedMs_.compare_exchange_strong(unset, nowMs());
        updatePercent_ = position;
    }
    shown_.onProgress(position, maximum);
}

long SignalStop::secondsLeft() const {
    const long long started = updateStartedMs_.load();
    const int percent = updatePercent_.load();
    if (started < 0 || percent <= 0) return 0;
    const long long elapsed = nowMs() - started;
    return static_cast<long>((elapsed * (kUpdateRange - percent) / percent + 999) / 1000);
}

std::string SignalStop::stoppedMessage() const {
    return cli::stoppedMessage(stop_, stoppedBy());
}

std::string stoppedMessage(const UpdateStop& stop, int signal) {
    const std::string by = std::string("Stopped by ") + signalName(signal);
    if (stop.flashWritten())
        return by +
               " after the update was written: the display holds the new firmware, but "
               "was not switched on again; switch it on by hand.";
    if (!stop.flashChanging())
        return by + " before the display's flash was touched: nothing was changed.";
    return by +
           " while the flash was being written: the display has no firmware now and "
           "waits in its loader. Run the same update again to recover it.";
}

}  // namespace tarvel::cli
