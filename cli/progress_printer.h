#pragma once
#include <cstdio>
#include <string>
#include <utility>

#include "link/observer.h"

namespace tarvel::cli {

class TransferMeter;

// Shows the engine's status texts and progress: a redrawn bar on a terminal, plain
// lines (every tenth of the way) otherwise.
class ProgressPrinter final : public EngineObserver {
  public:
    // prefix starts every line: a port's name when several displays share the output.
    ProgressPrinter(std::FILE* out, bool terminal, std::string prefix = {})
        : out_(out), terminal_(terminal), prefix_(std::move(prefix)) {}
    ~ProgressPrinter() override { finishBar(); }

    void onStatus(const std::string& text) override;
    void onProgress(int position, int maximum) override;
    // Ends a bar line in progress, so that what follows starts on its own line.
    void finishBar();
    // From now on the bar also shows the bytes written, the rate and the time left, as the
    // meter measures them (none when null).
    void trackTransfer(const TransferMeter* meter);

  private:
    std::FILE* out_;
    bool terminal_;
    std::string prefix_;
    bool barShown_ = false;
    int lastPercent_ = -1;
    int lastTenth_ = -1;
    std::string phase_;
    const TransferMeter* meter_ = nullptr;
};

// Whether the stream is an interactive terminal.
bool isTerminal(std::FILE* stream);

}  // namespace tarvel::cli
