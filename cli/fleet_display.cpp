#include "cli/fleet_display.h"

#include <algorithm>

#include "cli/exit_status.h"
#include "cli/signal_stop.h"
#include "link/isp_images.h"

namespace tarvel::cli {
namespace {
using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) {
    return std::chrono::duration<double>(Steady::now() - start).count();
}

// The ISP code the main firmware sequences send before the image.
std::size_t ispImageBytes(std::uint8_t kind) {
    if (kind == MainFirmwareA) return IspImageB().size();
    if (kind == MainFirmwareB) return IspImageA().size();
    return 0;
}

// Why a display failed, in one line for the summary: the status text and the cause.
std::string causeOf(const RunEnd& end) {
    std::string cause = end.message;
    if (!end.report.cause.empty()) return cause + ": " + end.report.cause;
    if (!end.openFailures.empty()) {
        const PortOpenFailure& f = end.openFailures.front();
        cause += ": " + (f.state ? f.state->reason : f.reason);
    }
    return cause;
}
}  // namespace

// Counts the bytes written to the display's port, for the rate shown.
class FleetDisplay::CountingOpener final : public PortOpener {
  public:
    CountingOpener(PortOpener& inner, std::atomic<std::uint64_t>& written)
        : inner_(inner), written_(written) {}
    OpenResult open(const std::string& portName, Clock& clock) override {
        OpenResult opened = inner_.open(portName, clock);
        if (opened.port) opened.port = std::make_unique<Port>(std::move(opened.port), written_);
        return opened;
    }

  private:
    class Port final : public SerialPort {
      public:
        Port(std::unique_ptr<SerialPort> inner, std::atomic<std::uint64_t>& written)
            : inner_(std::move(inner)), written_(written) {}
        bool setQueueSizes(std::size_t in, std::size_t out) override {
            return inner_->setQueueSizes(in, out);
        }
        bool setLine(std::uint32_t baud) override { return inner_->setLine(baud); }
        bool getTimeouts(SerialTimeouts& out) override { return inner_->getTimeouts(out); }
        bool setTimeouts(const SerialTimeouts& t) override { return inner_->setTimeouts(t); }
        bool purge() override { return inner_->purge(); }
        std::size_t write(std::span<const std::uint8_t> bytes) override {
            const std::size_t n = inner_->write(bytes);
            written_ += n;
            return n;
        }
        ReadResult read(std::span<std::uint8_t> buffer) override { return inner_->read(buffer); }

      private:
        std::unique_ptr<SerialPort> inner_;
        std::atomic<std::uint64_t>& written_;
    };

    PortOpener& inner_;
    std::atomic<std::uint64_t>& written_;
};

FleetDisplay::FleetDisplay(const UpdateOptions& options, FleetPort port,
                           const UpdateSession& checked, const UpdateDownloads& downloads,
                           LinkOptions link, std::FILE* pipedOut)
    : options_(options),
      port_(std::move(port)),
      session_(checked),
      downloads_(downloads),
      linkOptions_(std::move(link)) {
    applyLinkOptions(linkOptions_, port_.choice, session_);
    link_ = std::make_unique<RunLink>(linkOptions_, port_.choice, &stop_);
    counting_ = std::make_unique<CountingOpener>(link_->opener(), bytesWritten_);
    if (pipedOut) piped_ = std::make_unique<ProgressPrinter>(pipedOut, false, port_.label + ": ");
    expectedBytes_ = downloads.dataPhase().size() + ispImageBytes(checked.image.kind);
    view_.port = port_.label;
    view_.phase = "waiting";
}

FleetDisplay::~FleetDisplay() = default;

void FleetDisplay::run() {
    {
        std::lock_guard lock(mutex_);
        view_.started = true;
        runStart_ = Steady::now();
    }
    startedAt_ = LogClock::now();
    onStatus("Looking for Display...");
    end_ = updateDisplay(options_, session_, port_.choice, downloads_, *counting_, link_->clock(),
                         *this, *this, &stop_);
    if (stop_.stopRequested() && stoppedBy_ != 0)
        end_ = {128 + stoppedBy_, stoppedMessage(stop_, stoppedBy_), end_.result, {}};
    traceWritten_ = link_->writeTrace();
    endedAt_ = LogClock::now();
    std::lock_guard lock(mutex_);
    view_.finished = true;
    view_.succeeded = end_.status == ExitSuccess;
    view_.seconds = secondsSince(runStart_);
    view_.phase = view_.succeeded ? "done" : "failed";
    view_.percent = view_.succeeded ? 100 : -1;
    view_.secondsLeft.reset();
    if (!view_.succeeded) view_.cause = causeOf(end_);
}

// During the update: the share of the update's bytes sent so far, the rate since the update
// began, and the time the rest takes at that rate.
DisplayView FleetDisplay::view() const {
    std::lock_guard lock(mutex_);
    DisplayView view = view_;
    if (!view.started || view.finished) return view;
    view.seconds = secondsSince(runStart_);
    if (!updateStart_ || updateEnded_) return view;
    const double elapsed = secondsSince(*updateStart_);
    const double sent = static_cast<double>(bytesWritten_ - updateStartBytes_);
    const double expected = static_cast<double>(std::max<std::size_t>(expectedBytes_, 1));
    view.percent = static_cast<int>(std::min(99.0, sent * 100.0 / expected));
    if (elapsed > 0 && sent > 0) {
        view.bytesPerSecond = sent / elapsed;
        view.secondsLeft = std::max(0.0, expected - sent) / view.bytesPerSecond;
    }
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
    if (!updateStart_) view_.percent = position * 100 / maximum;
}

void FleetDisplay::discoveryEnded(const UpdateSession& session, const Discovery& discovery,
                                  bool found) {
    (void)discovery;
    std::lock_guard lock(mutex_);
    if (found) view_.model = session.identityState == 1 ? session.displayModelId : "(loader)";
    view_.percent = -1;
    updateStart_ = Steady::now();
    updateStartBytes_ = bytesWritten_;
}

void FleetDisplay::updateEnded() {
    std::lock_guard lock(mutex_);
    updateEnded_ = true;
    view_.percent = -1;
}

}  // namespace tarvel::cli
