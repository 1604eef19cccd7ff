#include "cli/transfer_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "link/isp_images.h"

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

}  // namespace

TransferProgress transferProgress(std::uint64_t sent, std::uint64_t total, double elapsedSeconds) {
    TransferProgress p;
    p.total = std::max<std::uint64_t>(total, 1);
    // The control frames around the data are not counted in total.
    p.sent = std::min(sent, p.total);
    sent = p.sent;
    p.percent = static_cast<int>(
        std::min(99.0, static_cast<double>(sent) * 100.0 / static_cast<double>(p.total)));
    if (elapsedSeconds > 0 && sent > 0) {
        p.bytesPerSecond = static_cast<double>(sent) / elapsedSeconds;
        p.secondsLeft = static_cast<double>(p.total > sent ? p.total - sent : 0) / p.bytesPerSecond;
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

OpenResult CountingPortOpener::open(const std::string& portName, Clock& clock) {
    OpenResult opened = inner_.open(portName, clock);
    if (opened.port) opened.port = std::make_unique<CountingPort>(std::move(opened.port), written_);
    return opened;
}

}  // namespace tarvel::cli
