#include "cli/fleet_display.h"

#include <algorithm>

#include "cli/exit_status.h"
#include "cli/signal_stop.h"
#include "cli/transfer_progress.h"

namespace tarvel::cli {
namespace {
using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// Why a display failed, in one line for the summary: the status text and the cause.
std::string causeOf(const RunEnd& end) {
    if (outcomeOf(end) == kNotStarted) return end.report.cause;
    std::string cause = end.message;
    if (!end.report.cause.empty()) return cause + ": " + end.report.cause;
    if (!end.openFailures.empty()) {
        const PortOpenFailure& f = end.openFailures.front();
        cause += ": " + f.cause();
    }
    return cause;
}
RunEnd notStartedEnd(int signal) {
    RunEnd end{exitStatusForSignal(signal),
               std::string("Not started: stopped by ") + signalName(signal)};
    end.outcome = kNotStarted;
    end.report = describeNotStarted(signalName(signal));
    return end;
}
}  // namespace

FleetDisplay::FleetDisplay(const UpdateOptions& options, FleetPort port,
                           const UpdateSession& checked, const UpdateDownloads& downloads,
                           LinkOptions link, std::FILE* pipedOut, const OutputStyle& style)
    : options_(options),
      port_(std::move(port)),
      session_(checked),
      downloads_(downloads),
      linkOptions_(std::move(link)) {
    applyLinkOptions(linkOptions_, port_.choice, session_);
    link_ = std::make_unique<RunLink>(linkOptions_, port_.choice, &stop_);
    link_->openTrace();  // one that cannot be opened shows in writeTrace() at the end
    PortOpener* opener = &link_->opener();
    if (style.verbose) {
        narrator_ = std::make_unique<NarratingPortOpener>(
            *opener,
            [this](const std::string& line) {
                if (say_) say_(port_.label + ":   " + line);
            },
            [this](const std::string& name) { return port_.choice.names.shown(name); });
        opener = narrator_.get();
    }
    meter_ = std::make_unique<TransferMeter>(*opener, link_->clock(), *this);
    if (pipedOut)
        piped_ = std::make_unique<ProgressPrinter>(pipedOut, nullptr, style, port_.label + ": ");
    view_.port = port_.label;
    view_.phase = "waiting";
}

FleetDisplay::~FleetDisplay() = default;

void FleetDisplay::run(const Discovery* discovered) {
    startedAt_ = LogClock::now();
    // A signal that came while this display waited for its turn: it is left as it was.
    if (stop_.stopRequested() && stoppedBy_ != 0) {
        end_ = notStartedEnd(stoppedBy_);
        endedAt_ = startedAt_;
        finish();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        view_.started = true;
        runStart_ = Steady::now();
    }
    if (!discovered) onStatus("Looking for Display...");
    end_ = updateDisplay({.options = options_,
                          .session = session_,
                          .choice = port_.choice,
                          .downloads = downloads_,
                          .opener = meter_->opener(),
                          .clock = meter_->clock(),
                          .observer = meter_->observer(),
                          .listener = *this,
                          .stop = &stop_,
                          .discovered = discovered});
    if (stop_.stopRequested() && stoppedBy_ != 0)
        end_ = stoppedEnd(std::move(end_), stop_, stoppedBy_, session_.image.kind);
    traceWritten_ = link_->writeTrace();
    endedAt_ = LogClock::now();
    finish();
}

void FleetDisplay::finish() {
    std::lock_guard lock(mutex_);
    view_.finished = true;
    view_.succeeded = end_.status == ExitSuccess;
    view_.seconds = view_.started ? secondsSince(runStart_) : 0;
    const bool notStarted = outcomeOf(end_) == kNotStarted;
    view_.phase = view_.succeeded ? "done" : notStarted ? kNotStarted : "failed";
    view_.result = view_.succeeded ? "ok" : notStarted ? kNotStarted : "FAILED";
    view_.percent = view_.succeeded ? 100 : -1;
    view_.secondsLeft.reset();
    if (!view_.succeeded) view_.cause = causeOf(end_);
    view_.displayState = end_.report.displayState;
    view_.advice = end_.report.advice;
    view_.warnings = end_.warnings;
}

void FleetDisplay::warning(const std::string& text) {
    if (piped_) piped_->onStatus("warning: " + text);
}

// During the update: the share of the update's bytes sent so far, the link's rate, and the
// time the rest takes with the pauses still to come.
DisplayView FleetDisplay::view() const {
    std::lock_guard lock(mutex_);
    DisplayView view = view_;
    if (!view.started || view.finished) return view;
    view.seconds = secondsSince(runStart_);
    if (updateEnded_) return view;
    const std::optional<TransferProgress> progress = meter_->progress();
    if (!progress) return view;
    view.percent = progress->percent;
    view.bytesPerSecond = progress->bytesPerSecond;
    view.secondsLeft = progress->secondsLeft;
    return view;
}

void FleetDisplay::onStatus(const std::string& text) {
    if (piped_) piped_->onStatus(text);
    std::lock_guard lock(mutex_);
    view_.phase = text;
}

// Discovery's own bar; once the update runs, what the table shows is worked out from the
// bytes sent (see view()).
void FleetDisplay::onProgress(int position, int maximum) {
    if (piped_) piped_->onProgress(position, maximum);
    if (maximum <= 0) return;
    std::lock_guard lock(mutex_);
    if (!meter_->begun()) view_.percent = position * 100 / maximum;
}

void FleetDisplay::discoveryEnded(const UpdateSession& session, const Discovery& discovery,
                                  bool found) {
    (void)discovery;
    if (piped_ && found) piped_->completeBar();
    std::lock_guard lock(mutex_);
    if (found)
        view_.model =
            session.identityState == IdentityModelName ? session.displayModelId : "(loader)";
    view_.percent = -1;
    meter_->begin(session, downloads_);
    if (piped_) piped_->trackTransfer(meter_.get());
}

void FleetDisplay::updateEnded(bool succeeded) {
    if (piped_) {
        if (succeeded) piped_->completeBar();
        piped_->trackTransfer(nullptr);
    }
    std::lock_guard lock(mutex_);
    updateEnded_ = true;
    view_.percent = -1;
}

}  // namespace tarvel::cli
