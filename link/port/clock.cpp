#include "link/port/clock.h"

#include <thread>

namespace tarvel {

Clock::TimePoint SystemClock::now() const {
    return std::chrono::steady_clock::now();
}

void SystemClock::sleep(Millis duration) {
    auto d = scaled(duration);
    if (d.count() > 0) std::this_thread::sleep_for(d);
}

std::chrono::microseconds SystemClock::scaled(Millis duration) const {
    if (scale_ == 1.0) return std::chrono::duration_cast<std::chrono::microseconds>(duration);
    return std::chrono::microseconds(
        static_cast<std::int64_t>(static_cast<double>(duration.count()) * 1000.0 * scale_));
}

void PauseCountingClock::sleep(Millis duration) {
    pausedMs_ += static_cast<double>(duration.count());
    if (listener_) listener_->pauseBegins(inner_.scaled(duration));
    inner_.sleep(duration);
    if (listener_) listener_->pauseEnds();
}

}  // namespace tarvel
