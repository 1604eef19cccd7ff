#include "cli/progress_printer.h"

#include <algorithm>

#ifndef _WIN32
#include <poll.h>
#endif

namespace tarvel::cli {
namespace {
constexpr std::size_t kBarWidth = 40;
constexpr std::size_t kShortestBar = 10;
constexpr std::size_t kRateWidth = 10;  // "999.9 kB/s"
constexpr std::size_t kLeftWidth = 10;  // "10:00 left"

// Whether a line can go out without waiting: a reader that stopped reading (a full pipe,
// a terminal on hold) must not hold the update up between two frames, so its line is
// dropped instead. A closed output takes writes that fail, which is no reason to stop.
bool canTakeALine(std::FILE* stream) {
#ifdef _WIN32
    (void)stream;
    return true;
#else
    pollfd entry{fileno(stream), POLLOUT, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLOUT);
#endif
}

std::string bar(int percent, std::size_t width) {
    std::string text(static_cast<std::size_t>(percent) * width / 100, '#');
    text.resize(width, '.');
    return "[" + text + "]";
}

struct BarFields {
    std::string phase, percent, bytes, rate, left;
    std::size_t barWidth = kBarWidth;
    bool showBar = true;
};

// The fields after the bar keep their widths as their numbers change, so that the bar
// does not move.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string joined(const BarFields& f, int percent) {
    std::string line = f.phase.empty() ? "" : f.phase + " ";
    if (f.showBar) line += bar(percent, f.barWidth) + " ";
    line += f.percent;
    for (const std::string* field : {&f.bytes, &f.rate, &f.left})
        if (!field->empty()) line += "  " + *field;
    return line;
}
}  // namespace

std::string barLine(const std::string& phase, int percent,
                    const std::optional<TransferProgress>& transfer, std::size_t columns) {
    BarFields f;
    f.phase = phase;
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", percent);
    f.percent = text;
    if (transfer) {
        TransferProgress shown = *transfer;
        if (percent == 100) shown.secondsLeft.reset();
        const std::string all = transferText(shown);
        TransferProgress whole = shown;
        whole.sent = whole.total;
        f.bytes =
            padded(all.substr(0, all.find(" bytes") + 6), transferText(whole).find(" bytes") + 6);
        f.rate = padded(rateText(shown.bytesPerSecond), kRateWidth);
        if (shown.secondsLeft) f.left = padded(timeLeftText(*shown.secondsLeft), kLeftWidth);
    }
    auto fits = [&] { return joined(f, percent).size() <= columns; };
    if (!fits()) f.phase.clear();
    while (!fits() && f.barWidth > kShortestBar) --f.barWidth;
    for (std::string* field : {&f.bytes, &f.rate})
        if (!fits()) field->clear();
    if (!fits()) f.showBar = false;
    if (!fits()) f.left.clear();
    return joined(f, percent).substr(0, columns);
}

void ProgressPrinter::trackTransfer(const TransferMeter* meter) {
    std::lock_guard lock(mutex_);
    meter_ = meter;
    lastTenth_ = -1;  // another bar begins
}

void ProgressPrinter::printLine(const std::string& text) {
    if (live())
        screen_->note(out_, text);
    else {
        std::fprintf(out_, "%s\n", text.c_str());
        std::fflush(out_);
    }
}

void ProgressPrinter::onStatus(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        phase_ = text;
    }
    if (!style_.statuses || !canTakeALine(out_)) return;
    printLine(prefix_ + text);
}

// During the update the bar and its percent are the share of the update's bytes sent (the
// engine's own bar moves a step per block, far behind on a large image); before, the
// search's bar.
void ProgressPrinter::onProgress(int position, int maximum) {
    if (maximum <= 0 || !(style_.live || style_.lines)) return;
    std::unique_lock lock(mutex_);
    const std::optional<TransferProgress> transfer = meter_ ? meter_->progress() : std::nullopt;
    const int percent = transfer ? transfer->percent : position * 100 / maximum;
    const bool changed = percent != percent_;
    percent_ = percent;
    complete_ = false;
    if (live()) {
        const bool first = !barShown_;
        barShown_ = true;
        lock.unlock();
        if (first)
            screen_->show([this](const TerminalSize& size) { return barLines(size); });
        else if (changed)
            screen_->refresh();
        return;
    }
    if (percent / 10 == lastTenth_ || !canTakeALine(out_)) return;
    lastTenth_ = percent / 10;
    std::fprintf(out_, "%sprogress %d%%\n", prefix_.c_str(), percent);
    std::fflush(out_);
}

std::vector<std::string> ProgressPrinter::barLines(const TerminalSize& size) const {
    std::lock_guard lock(mutex_);
    std::optional<TransferProgress> transfer = meter_ ? meter_->progress() : std::nullopt;
    const int percent = complete_ ? 100 : transfer ? transfer->percent : std::max(percent_, 0);
    if (complete_ && transfer) transfer->sent = transfer->total;
    return {barLine(phase_, percent, transfer, size.columns - 1)};
}

void ProgressPrinter::completeBar() {
    std::unique_lock lock(mutex_);
    if (live()) {
        if (!barShown_) return;
        complete_ = true;
        lock.unlock();
        finishBar();
        return;
    }
    if (style_.lines && lastTenth_ >= 0 && lastTenth_ < 10) {
        lastTenth_ = 10;
        std::fprintf(out_, "%sprogress 100%%\n", prefix_.c_str());
        std::fflush(out_);
    }
}

void ProgressPrinter::finishBar() {
    std::unique_lock lock(mutex_);
    if (!barShown_) return;
    barShown_ = false;
    lock.unlock();
    screen_->release();
}

}  // namespace tarvel::cli
