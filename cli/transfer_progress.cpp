#include "cli/transfer_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <numeric>
#include <string_view>
#include <unordered_set>

#include "link/isp_images.h"
#include "link/open_link.h"
#include "link/power_on.h"
#include "link/result_codes.h"
#include "link/update_worker.h"

namespace tarvel::cli {
namespace {

// Fewer bytes than this in a phase tell no rate: the first are control frames whose
// answers are waited out.
constexpr std::uint64_t kRateSampleBytes = 1024;

std::string wholeSecondsText(long whole) {
    const std::string secs = std::to_string(whole % 60);
    return std::to_string(whole / 60) + ":" + (secs.size() < 2 ? "0" : "") + secs;
}

double secondsOf(std::chrono::microseconds us) {
    return static_cast<double>(us.count()) / 1e6;
}
double secondsBetween(Clock::TimePoint from, Clock::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}
}  // namespace

TransferProgress transferProgress(std::uint64_t sent, std::uint64_t total,
                                  const TransferTimes& times) {
    TransferProgress p;
    p.total = std::max<std::uint64_t>(total, 1);
    // The control frames around the data are not counted in total.
    p.sent = std::min(sent, p.total);
    p.percent = static_cast<int>(
        std::min(99.0, static_cast<double>(p.sent) * 100.0 / static_cast<double>(p.total)));
    p.bytesPerSecond = times.bytesPerSecond;
    const double rate = p.bytesPerSecond > 0 ? p.bytesPerSecond : times.lineBytesPerSecond;
    if (rate > 0)
        p.secondsLeft = static_cast<double>(p.total - p.sent) / rate + times.pauseRemaining +
                        times.pausesToCome;
    return p;
}

double pausesToCome(const std::vector<double>& budgets, std::size_t current, double takenInPhase) {
    if (current >= budgets.size()) return 0;
    const double later = std::accumulate(budgets.begin() + static_cast<std::ptrdiff_t>(current) + 1,
                                         budgets.end(), 0.0);
    return std::max(0.0, budgets[current] - takenInPhase) + later;
}

std::uint64_t updateBytes(const UpdateDownloads& downloads) {
    std::uint64_t isp = 0;
    if (downloads.kind == MainFirmwareA) isp = IspImageB().size();
    if (downloads.kind == MainFirmwareB) isp = IspImageA().size();
    return downloads.dataPhase().size() + isp;
}

std::string thousandsText(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::ptrdiff_t at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string rateText(double bytesPerSecond) {
    if (bytesPerSecond <= 0) return "";
    char text[24];
    std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000.0);
    return text;
}

std::string durationText(double seconds) {
    const long whole = std::lround(std::max(0.0, seconds));
    return wholeSecondsText(whole);
}

// Rounded up, so that "0:00 left" comes only at the end.
std::string timeLeftText(double seconds) {
    return wholeSecondsText(static_cast<long>(std::ceil(std::max(0.0, seconds) - 0.05))) + " left";
}

std::string transferText(const TransferProgress& p) {
    std::string text = thousandsText(p.sent) + " of " + thousandsText(p.total) + " bytes";
    if (p.bytesPerSecond > 0) text += "  " + rateText(p.bytesPerSecond);
    if (p.secondsLeft) text += "  " + timeLeftText(*p.secondsLeft);
    return text;
}

// What the meter has counted, written from the run's thread and read from any.
class TransferMeter::Counters final : public PauseListener {
  public:
    Counters(PortOpener& inner, Clock& clock, EngineObserver& shown)
        : opener(inner, *this), clock(clock, this), observer(shown, *this) {}

    class CountingPort;
    class CountingOpener final : public PortOpenerDecorator {
      public:
        CountingOpener(PortOpener& inner, Counters& counters)
            : PortOpenerDecorator(inner), counters_(counters) {}

      private:
        std::unique_ptr<SerialPort> wrap(std::unique_ptr<SerialPort> opened, const std::string&,
                                         Clock&) override;
        Counters& counters_;
    };
    class PhaseObserver final : public EngineObserver {
      public:
        PhaseObserver(EngineObserver& shown, Counters& counters)
            : shown_(shown), counters_(counters) {}
        void onStatus(const std::string& text) override {
            counters_.phaseBegins(text);
            shown_.onStatus(text);
        }
        void onProgress(int position, int maximum) override {
            shown_.onProgress(position, maximum);
        }
        void onFailure(const UpdateFailure& failure) override { shown_.onFailure(failure); }

      private:
        EngineObserver& shown_;
        Counters& counters_;
    };

    void begin(std::vector<PhasePauses> schedule, std::uint64_t total, double lineRate);
    bool begun() const {
        std::lock_guard lock(mutex_);
        return began_.has_value();
    }
    std::optional<TransferProgress> progress() const;

    void written(std::span<const std::uint8_t> bytes);
    void answered();
    void pauseBegins(std::chrono::microseconds length) override;
    void pauseEnds() override;
    void phaseBegins(const std::string& status);

    CountingOpener opener;
    PauseCountingClock clock;
    PhaseObserver observer;

  private:
    // The protocol time paused so far, the pause running now counted up to now.
    double pausedUntil(Clock::TimePoint now) const;
    // The rate this phase measured, else the last phase's, else none.
    double measuredRate() const;

    mutable std::mutex mutex_;
    std::optional<Clock::TimePoint> began_;
    std::uint64_t total_ = 0;
    double lineRate_ = 0;
    // Bytes the display answered for, and those written since its last answer.
    std::uint64_t answered_ = 0;
    std::uint64_t pending_ = 0;
    std::unordered_set<std::size_t> framesSeen_;
    Clock::TimePoint lastAnswer_{};
    double pausedAtLastAnswer_ = 0;
    // Pauses: those ended, and the one running.
    double pausedBefore_ = 0;
    std::optional<Clock::TimePoint> pauseStart_;
    double pauseLength_ = 0;
    // Phases: the budget of each, the current one, what it has paused, where it began.
    std::vector<std::string> phaseStatus_;
    std::vector<double> budgets_;
    std::size_t phase_ = 0;
    double takenInPhase_ = 0;
    Clock::TimePoint phaseStart_{};
    double pausedAtPhaseStart_ = 0;
    std::uint64_t answeredAtPhaseStart_ = 0;
    double lastRate_ = 0;
};

class TransferMeter::Counters::CountingPort final : public PortDecorator {
  public:
    CountingPort(std::unique_ptr<SerialPort> inner, Counters& counters)
        : PortDecorator(std::move(inner)), counters_(counters) {}
    std::size_t write(std::span<const std::uint8_t> bytes) override {
        const std::size_t n = inner_->write(bytes);
        counters_.written(bytes.first(n));
        return n;
    }
    ReadResult read(std::span<std::uint8_t> buffer) override {
        ReadResult r = inner_->read(buffer);
        if (r.ok && r.count > 0) counters_.answered();
        return r;
    }

  private:
    Counters& counters_;
};

std::unique_ptr<SerialPort> TransferMeter::Counters::CountingOpener::wrap(
    std::unique_ptr<SerialPort> opened, const std::string&, Clock&) {
    return std::make_unique<CountingPort>(std::move(opened), counters_);
}

void TransferMeter::Counters::begin(std::vector<PhasePauses> schedule, std::uint64_t total,
                                    double lineRate) {
    std::lock_guard lock(mutex_);
    began_ = phaseStart_ = lastAnswer_ = clock.now();
    total_ = total;
    lineRate_ = lineRate;
    answered_ = pending_ = answeredAtPhaseStart_ = 0;
    framesSeen_.clear();
    pausedBefore_ = pausedAtPhaseStart_ = pausedAtLastAnswer_ = takenInPhase_ = lastRate_ = 0;
    phaseStatus_.clear();
    budgets_.clear();
    for (const PhasePauses& phase : schedule) {
        phaseStatus_.push_back(phase.status);
        budgets_.push_back(secondsOf(clock.scaled(phase.pauses)));
    }
    phase_ = 0;
}

// A frame written again (a retry, a restart of the ISP download) moves nothing forward.
void TransferMeter::Counters::written(std::span<const std::uint8_t> bytes) {
    const std::size_t frame = std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::lock_guard lock(mutex_);
    if (began_ && framesSeen_.insert(frame).second) pending_ += bytes.size();
}

void TransferMeter::Counters::answered() {
    std::lock_guard lock(mutex_);
    answered_ += pending_;
    pending_ = 0;
    lastAnswer_ = clock.now();
    pausedAtLastAnswer_ = pausedUntil(lastAnswer_);
}

void TransferMeter::Counters::pauseBegins(std::chrono::microseconds length) {
    std::lock_guard lock(mutex_);
    pauseStart_ = clock.now();
    pauseLength_ = secondsOf(length);
    takenInPhase_ += pauseLength_;
}

void TransferMeter::Counters::pauseEnds() {
    std::lock_guard lock(mutex_);
    pausedBefore_ += pauseLength_;
    pauseStart_.reset();
}

double TransferMeter::Counters::pausedUntil(Clock::TimePoint now) const {
    if (!pauseStart_) return pausedBefore_;
    return pausedBefore_ + std::min(pauseLength_, secondsBetween(*pauseStart_, now));
}

// Up to the last answer: a frame on its way has taken time but moved no byte yet.
double TransferMeter::Counters::measuredRate() const {
    const std::uint64_t bytes = answered_ - answeredAtPhaseStart_;
    const double moving =
        secondsBetween(phaseStart_, lastAnswer_) - (pausedAtLastAnswer_ - pausedAtPhaseStart_);
    if (bytes >= kRateSampleBytes && moving > 0) return static_cast<double>(bytes) / moving;
    return lastRate_;
}

// Phases are only ever entered forward; a text seen again (the ISP download restarted)
// stays in its phase.
void TransferMeter::Counters::phaseBegins(const std::string& status) {
    std::lock_guard lock(mutex_);
    if (!began_) return;
    const auto next = std::find(phaseStatus_.begin() + static_cast<std::ptrdiff_t>(phase_) + 1,
                                phaseStatus_.end(), status);
    if (next == phaseStatus_.end()) return;
    const auto now = clock.now();
    lastRate_ = measuredRate();
    phase_ = static_cast<std::size_t>(next - phaseStatus_.begin());
    takenInPhase_ = 0;
    phaseStart_ = now;
    pausedAtPhaseStart_ = pausedUntil(now);
    answeredAtPhaseStart_ = answered_;
}

std::optional<TransferProgress> TransferMeter::Counters::progress() const {
    std::lock_guard lock(mutex_);
    if (!began_) return std::nullopt;
    const auto now = clock.now();
    TransferTimes times;
    times.bytesPerSecond = measuredRate();
    times.lineBytesPerSecond = lineRate_;
    if (pauseStart_)
        times.pauseRemaining = std::max(0.0, pauseLength_ - secondsBetween(*pauseStart_, now));
    times.pausesToCome = pausesToCome(budgets_, phase_, takenInPhase_);
    return transferProgress(answered_, total_, times);
}

TransferMeter::TransferMeter(PortOpener& opener, Clock& clock, EngineObserver& shown)
    : counters_(std::make_unique<Counters>(opener, clock, shown)) {}
TransferMeter::~TransferMeter() = default;
PortOpener& TransferMeter::opener() {
    return counters_->opener;
}
Clock& TransferMeter::clock() {
    return counters_->clock;
}
EngineObserver& TransferMeter::observer() {
    return counters_->observer;
}
bool TransferMeter::begun() const {
    return counters_->begun();
}

void TransferMeter::begin(const UpdateSession& session, const UpdateDownloads& downloads) {
    PauseSchedule schedule = pauseSchedule(session, downloads);
    // The display is switched on again after the result is shown: the last phase.
    schedule.push_back(
        {std::string(lookupResult(ResultSuccess).statusText), powerOnPauses(session)});
    // Ten bits a byte on the line, in the clock's time (a test's clock runs faster).
    const double oneSecondLasts = secondsOf(counters_->clock.scaled(Millis{1000}));
    counters_->begin(std::move(schedule), updateBytes(downloads),
                     kLoaderBaudRate / 10.0 / oneSecondLasts);
}

std::optional<TransferProgress> TransferMeter::progress() const {
    return counters_->progress();
}

}  // namespace tarvel::cli
