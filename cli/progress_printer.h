#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "link/observer.h"

namespace tarvel::cli {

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
    // From now on the bar also shows the bytes written of total (counted in written),
    // the rate and the time left.
    void trackTransfer(const std::atomic<std::uint64_t>* written, std::uint64_t total);

  private:
    std::FILE* out_;
    bool terminal_;
    std::string prefix_;
    bool barShown_ = false;
    int lastPercent_ = -1;
    int lastTenth_ = -1;
    std::string phase_;
    const std::atomic<std::uint64_t>* written_ = nullptr;
    std::uint64_t startBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
    std::chrono::steady_clock::time_point startedAt_{};
};

// Whether the stream is an interactive terminal.
bool isTerminal(std::FILE* stream);

}  // namespace tarvel::cli
