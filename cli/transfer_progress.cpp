#include "cli/transfer_progress.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "link/isp_images.h"
#include "link/open_link.h"
#include "link/update_worker.h"

namespace tarvel::cli {
namespace {

std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

class CountingPort final : public SerialPort {
  public:
    CountingPort(std::unique_ptr<SerialPort> inner, std::atomic<std::uint64_t>& written)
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

class CountingPortOpener final : public PortOpener {
  public:
    CountingPortOpener(PortOpener& inner, std::atomic<std::uint64_t>& written)
        : inner_(inner), written_(written) {}
    OpenResult open(const std::string& portName, Clock& clock) override {
        OpenResult opened = inner_.open(portName, clock);
        if (opened.port)
            opened.port = std::make_unique<CountingPort>(std::move(opened.port), written_);
        return opened;
    }

  private:
    PortOpener& inner_;
    std::atomic<std::uint64_t>& written_;
};

// Adds up how long the protocol's pauses really lasted.
class PauseCountingClock final : public ClockDecorator {
  public:
    PauseCountingClock(Clock& inner, std::atomic<std::int64_t>& pausedMicros)
        : ClockDecorator(inner), pausedMicros_(pausedMicros) {}
    void sleep(Millis duration) override {
        inner_.sleep(duration);
        pausedMicros_ += inner_.scaled(duration).count();
    }

  private:
    std::atomic<std::int64_t>& pausedMicros_;
};

constexpr std::uint64_t kRateSampleBytes = 1024;

double secondsOf(std::chrono::microseconds us) {
    return static_cast<double>(us.count()) / 1e6;
}
}  // namespace

TransferProgress transferProgress(std::uint64_t sent, std::uint64_t total,
                                  const TransferTimes& times) {
    TransferProgress p;
    p.total = std::max<std::uint64_t>(total, 1);
    // The control frames around the data are not counted in total.
    p.sent = std::min(sent, p.total);
    sent = p.sent;
    p.percent = static_cast<int>(
        std::min(99.0, static_cast<double>(sent) * 100.0 / static_cast<double>(p.total)));
    // The time the link moved bytes in: answers waited for count, pauses do not. The first
    // bytes are control frames whose answers are waited out, too few to tell the rate by.
    const double moving = times.elapsed - times.paused;
    const bool measurable = moving > 0 && sent >= std::min(kRateSampleBytes, p.total / 8);
    if (measurable && sent > 0) p.bytesPerSecond = static_cast<double>(sent) / moving;
    const double rate = p.bytesPerSecond > 0 ? p.bytesPerSecond : times.lineBytesPerSecond;
    if (rate > 0) {
        // Retries may pause longer than scheduled; what is left is then never negative.
        const double pausesLeft = std::max(0.0, times.scheduledPauses - times.paused);
        p.secondsLeft = static_cast<double>(p.total - sent) / rate + pausesLeft;
    }
    return p;
}

std::uint64_t updateBytes(const UpdateDownloads& downloads) {
    std::uint64_t isp = 0;
    if (downloads.kind == MainFirmwareA) isp = IspImageB().size();
    if (downloads.kind == MainFirmwareB) isp = IspImageA().size();
    return downloads.dataPhase().size() + isp;
}

std::string rateText(double bytesPerSecond) {
    if (bytesPerSecond <= 0) return "";
    char text[24];
    std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000.0);
    return text;
}

std::string durationText(double seconds) {
    const long whole = std::lround(seconds);
    const std::string secs = std::to_string(whole % 60);
    return std::to_string(whole / 60) + ":" + (secs.size() < 2 ? "0" : "") + secs;
}

std::string transferText(const TransferProgress& p) {
    std::string text = grouped(p.sent) + " of " + grouped(p.total) + " bytes";
    if (p.bytesPerSecond > 0) text += "  " + rateText(p.bytesPerSecond);
    if (p.secondsLeft) text += "  " + durationText(*p.secondsLeft) + " left";
    return text;
}

class TransferMeter::Counters {
  public:
    Counters(PortOpener& opener, Clock& clock)
        : opener(opener, written), clock(clock, pausedMicros) {}
    std::atomic<std::uint64_t> written{0};
    std::atomic<std::int64_t> pausedMicros{0};
    CountingPortOpener opener;
    PauseCountingClock clock;
};

TransferMeter::TransferMeter(PortOpener& opener, Clock& clock)
    : counters_(std::make_unique<Counters>(opener, clock)) {}
TransferMeter::~TransferMeter() = default;
PortOpener& TransferMeter::opener() {
    return counters_->opener;
}
Clock& TransferMeter::clock() {
    return counters_->clock;
}

void TransferMeter::begin(const UpdateSession& session, const UpdateDownloads& downloads) {
    began_ = counters_->clock.now();
    bytesAtBegin_ = counters_->written;
    pausedAtBegin_ = std::chrono::microseconds{counters_->pausedMicros};
    totalBytes_ = updateBytes(downloads);
    scheduledPauses_ = counters_->clock.scaled(scheduledPauses(session, downloads));
    // Ten bits a byte on the line, in the clock's time (a test's clock runs faster).
    const double oneSecondLasts = secondsOf(counters_->clock.scaled(Millis{1000}));
    lineBytesPerSecond_ = kLoaderBaudRate / 10.0 / oneSecondLasts;
}

std::optional<TransferProgress> TransferMeter::progress() const {
    if (!began_) return std::nullopt;
    TransferTimes times;
    times.elapsed = std::chrono::duration<double>(counters_->clock.now() - *began_).count();
    times.paused = secondsOf(std::chrono::microseconds{counters_->pausedMicros} - pausedAtBegin_);
    times.scheduledPauses = secondsOf(scheduledPauses_);
    times.lineBytesPerSecond = lineBytesPerSecond_;
    return transferProgress(counters_->written - bytesAtBegin_, totalBytes_, times);
}

}  // namespace tarvel::cli
