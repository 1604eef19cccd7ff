#pragma once
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "cli/live_screen.h"
#include "cli/output_options.h"
#include "cli/transfer_progress.h"
#include "link/observer.h"

namespace tarvel::cli {

// The bar's line, fitted to the terminal's columns: the phase, the bar, the percent, the
// bytes written, the rate and the time left. When they do not fit, the least useful go
// first: the phase (its own line is just above), the bar's length, the bytes, the rate,
// the bar, the time left. A complete bar shows no time left.
std::string barLine(const std::string& phase, int percent,
                    const std::optional<TransferProgress>& transfer, std::size_t columns);

// Shows the engine's status texts and progress: on a live screen a bar kept up to date
// (also while a pause runs: it is drawn from the meter's estimate at every redraw), else
// plain lines every tenth of the way, or none; status texts as lines, unless quiet.
class ProgressPrinter final : public EngineObserver {
  public:
    // prefix starts every plain line: a port's name when several displays share the output.
    // Without a screen, or with one that is not live, the progress goes as plain lines.
    ProgressPrinter(std::FILE* out, LiveScreen* screen, OutputStyle style, std::string prefix = {})
        : out_(out), screen_(screen), style_(style), prefix_(std::move(prefix)) {}
    ~ProgressPrinter() override { finishBar(); }

    void onStatus(const std::string& text) override;
    void onProgress(int position, int maximum) override;
    // The bar reaches its end: drawn a last time at 100 %, and left on the screen.
    void completeBar();
    // Leaves a bar in progress where it is, so that what follows starts below it.
    void finishBar();
    // From now on the bar shows the bytes written, the rate and the time left, as the
    // meter measures them (none when null).
    void trackTransfer(const TransferMeter* meter);

  private:
    bool live() const { return screen_ && screen_->live() && style_.live; }
    std::vector<std::string> barLines(const TerminalSize& size) const;
    void printLine(const std::string& text);

    std::FILE* out_;
    LiveScreen* screen_;
    OutputStyle style_;
    std::string prefix_;
    mutable std::mutex mutex_;  // what the screen's redraws read
    bool barShown_ = false;
    bool complete_ = false;
    int percent_ = -1;
    int lastTenth_ = -1;
    std::string phase_;
    const TransferMeter* meter_ = nullptr;
};

}  // namespace tarvel::cli
