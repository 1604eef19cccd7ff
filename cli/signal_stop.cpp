#include "cli/signal_stop.h"

#include <cmath>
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

bool isResize(int signal) {
#ifdef SIGWINCH
    return signal == SIGWINCH;
#else
    (void)signal;
    return false;
#endif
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
    sigaddset(&set, SIGWINCH);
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

StopPolicy::Verdict StopPolicy::apply(const std::vector<UpdateStop*>& stops,
                                      std::chrono::steady_clock::time_point now) {
    if (warned_ && now - lastWarning_ <= kInsistWindow) {
        for (UpdateStop* stop : stops) stop->requestNow();
        return Verdict::Insisted;
    }
    goingOn_ = 0;
    for (UpdateStop* stop : stops)
        if (!stop->requestBeforeFlash()) ++goingOn_;
    if (goingOn_ == 0) return Verdict::Stopped;
    warned_ = true;
    lastWarning_ = now;
    return Verdict::Warned;
}

std::string goingOnWarning(std::optional<std::size_t> goingOn, std::optional<double> secondsLeft,
                           int signal) {
    std::string text =
        !goingOn ? "The display's flash is being written: stopping now leaves the display "
                   "without firmware."
                 : "Displays being written: " + std::to_string(*goingOn) +
                       ". Stopping them now leaves them without firmware, so they go on and the "
                       "others stop.";
    if (secondsLeft) {
        const long seconds = std::lround(std::ceil(*secondsLeft));
        text += std::string(goingOn ? " The last" : " The update") + " finishes in about " +
                std::to_string(seconds) + (seconds == 1 ? " second;" : " seconds;");
    }
    text += std::string(secondsLeft ? " send " : " Send ") + signalName(signal) + " again within " +
            std::to_string(StopPolicy::kInsistWindow.count()) + " seconds to stop " +
            (goingOn ? "them anyway." : "anyway.");
    return text;
}

SignalStop::SignalStop(std::FILE* out)
    : out_(out), taker_([this](int signal) { onSignal(signal); }) {}

SignalStop::~SignalStop() = default;

void SignalStop::showOn(LiveScreen* screen, bool colour) {
    std::lock_guard lock(signalMutex_);
    screen_ = screen;
    colour_ = colour;
}

void SignalStop::estimateFrom(const TransferMeter* meter) {
    std::lock_guard lock(signalMutex_);
    meter_ = meter;
}

void SignalStop::say(const std::string& line, Tone tone) {
    const std::string shown = painted(line, tone, colour_);
    if (screen_) {
        screen_->note(out_, shown);
        return;
    }
    std::fprintf(out_, "%s\n", shown.c_str());
    std::fflush(out_);
}

void SignalStop::onSignal(int signal) {
    std::lock_guard lock(signalMutex_);
    if (isResize(signal)) {
        if (screen_) screen_->resized();
        return;
    }
    if (stop_.stopRequested()) return;
    lastSignal_ = signal;
    switch (policy_.apply({&stop_}, std::chrono::steady_clock::now())) {
        case StopPolicy::Verdict::Stopped:
            return;
        case StopPolicy::Verdict::Insisted:
            say("Stopping at the next frame.", Tone::Warning);
            return;
        case StopPolicy::Verdict::Warned: {
            std::optional<TransferProgress> progress = meter_ ? meter_->progress() : std::nullopt;
            say(goingOnWarning(std::nullopt, progress ? progress->secondsLeft : std::nullopt,
                               signal),
                Tone::Warning);
            return;
        }
    }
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
