#pragma once
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/fleet_ports.h"
#include "cli/frame_narrator.h"
#include "cli/progress_printer.h"
#include "cli/transfer_progress.h"
#include "cli/update_log.h"
#include "cli/update_run.h"
#include "link/update_stop.h"

namespace tarvel::cli {

// One display's line in the live table and the summary.
struct DisplayView {
    std::string port;  // label: port and device
    std::string model;
    std::string phase;
    int percent = -1;  // discovery's bar, then the share of the update's bytes sent
    double bytesPerSecond = 0;
    std::optional<double> secondsLeft;
    bool started = false;
    bool finished = false;
    bool succeeded = false;
    double seconds = 0;  // so far, or the whole run once finished
    std::string cause;   // why it failed
    // Once finished: "ok", "FAILED" or "not started"; the state the run left the display
    // in and the next step, for the summary.
    std::string result;
    std::string displayState;
    std::string advice;
    std::vector<std::string> warnings;
};

// One display's own engine instance: its session, port opener, clock and observer. The
// run happens on a thread of its own; view() may be read from another at any time.
class FleetDisplay final : public EngineObserver, public RunListener {
  public:
    // pipedOut: where this display's plain lines go, prefixed with its port, when no live
    // table is shown (null when one is), in this style.
    FleetDisplay(const UpdateOptions& options, FleetPort port, const UpdateSession& checked,
                 const UpdateDownloads& downloads, LinkOptions link, std::FILE* pipedOut,
                 const OutputStyle& style);
    ~FleetDisplay() override;

    // discovered: a discovery that has just found the display on this port, into a session
    // like the one given (the station's watch); the run goes on from it. None: the run
    // discovers the display first.
    void run(const Discovery* discovered = nullptr);
    DisplayView view() const;
    // The update's time left, as the table shows it; none before the update or after it.
    std::optional<double> secondsLeft() const { return view().secondsLeft; }

    const FleetPort& port() const { return port_; }
    const RunEnd& end() const { return end_; }  // once run() returned
    const UpdateSession& session() const { return session_; }
    LogClock::time_point startedAt() const { return startedAt_; }
    LogClock::time_point endedAt() const { return endedAt_; }
    bool traceWritten() const { return traceWritten_; }
    // Under --verbose, where this display's frames are told, each line led by its port;
    // given before run().
    void narrateTo(NarratingPortOpener::Say say) { say_ = std::move(say); }

    // Stopping this display's update between two frames, from another thread.
    UpdateStop& stop() { return stop_; }
    const UpdateStop& stop() const { return stop_; }
    // The signal that stopped it, before its run ended; 0 when none did.
    void stoppedBy(int signal) { stoppedBy_ = signal; }

    void onStatus(const std::string& text) override;
    void onProgress(int position, int maximum) override;
    void discoveryEnded(const UpdateSession& session, const Discovery& discovery,
                        bool found) override;
    void updateEnded(bool succeeded) override;
    void warning(const std::string& text) override;

  private:
    // The view once the run has ended.
    void finish();

    const UpdateOptions& options_;
    UpdateStop stop_;
    std::atomic<int> stoppedBy_{0};
    FleetPort port_;
    UpdateSession session_;
    const UpdateDownloads& downloads_;
    LinkOptions linkOptions_;
    std::unique_ptr<RunLink> link_;
    NarratingPortOpener::Say say_;
    std::unique_ptr<NarratingPortOpener> narrator_;  // --verbose only
    std::unique_ptr<TransferMeter> meter_;
    std::unique_ptr<ProgressPrinter> piped_;  // plain lines prefixed with the port

    mutable std::mutex mutex_;  // guards what view() reads
    DisplayView view_;
    std::chrono::steady_clock::time_point runStart_{};
    bool updateEnded_ = false;

    RunEnd end_;
    LogClock::time_point startedAt_{};
    LogClock::time_point endedAt_{};
    bool traceWritten_ = true;
};

}  // namespace tarvel::cli
