#include "cli/progress_printer.h"

#include "cli/transfer_progress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace tarvel::cli {
namespace {
constexpr int kBarWidth = 40;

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
}  // namespace

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void ProgressPrinter::trackTransfer(const TransferMeter* meter) {
    meter_ = meter;
    lastPercent_ = lastTenth_ = -1;  // another bar begins
}

void ProgressPrinter::onStatus(const std::string& text) {
    phase_ = text;
    if (!canTakeALine(out_)) return;
    finishBar();
    std::fprintf(out_, "%s%s\n", prefix_.c_str(), text.c_str());
    std::fflush(out_);
}

// During the update the bar and its percent are the share of the update's bytes sent (the
// engine's own bar moves a step per block, far behind on a large image); before, the
// search's bar.
void ProgressPrinter::onProgress(int position, int maximum) {
    if (maximum <= 0 || !canTakeALine(out_)) return;
    const std::optional<TransferProgress> transfer = meter_ ? meter_->progress() : std::nullopt;
    const int percent = transfer ? transfer->percent : position * 100 / maximum;
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    if (terminal_) {
        std::string bar(static_cast<std::size_t>(percent * kBarWidth / 100), '#');
        bar.resize(kBarWidth, '.');
        const std::string numbers = transfer ? "  " + transferText(*transfer) : "";
        // The line is redrawn in place: cleared first, as it may have been longer.
        std::fprintf(out_, "\r\x1b[2K%s [%s] %3d%%%s", phase_.c_str(), bar.c_str(), percent,
                     numbers.c_str());
        barShown_ = true;
    } else if (percent / 10 != lastTenth_) {
        lastTenth_ = percent / 10;
        std::fprintf(out_, "%sprogress %d%%\n", prefix_.c_str(), percent);
    }
    std::fflush(out_);
}

void ProgressPrinter::finishBar() {
    if (!barShown_) return;
    std::fprintf(out_, "\n");
    barShown_ = false;
}

}  // namespace tarvel::cli
