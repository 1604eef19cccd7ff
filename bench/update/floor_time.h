#pragma once
#include <vector>

#include "link/port/clock.h"
#include "link/port/tracing_port.h"

namespace tarvel::bench {

// The least time an update can take: every byte's time on the wire (10 bits at the rate
// set when it crossed), the protocol's pauses, and the read timeouts that had to run
// out because the protocol asks for more bytes than an answer has.
struct FloorTime {
    double wireMs = 0;
    double pauseMs = 0;
    double expiredReadMs = 0;
    double totalMs() const { return wireMs + pauseMs + expiredReadMs; }
};

// pauseMs: pauses counted apart from the trace; pause events in it are added.
FloorTime floorTime(const std::vector<TraceEvent>& events, double pauseMs = 0);

// A clock that adds up the pauses asked of it.
class PauseCountingClock final : public Clock {
  public:
    TimePoint now() const override { return inner_.now(); }
    void sleep(Millis duration) override {
        pausedMs_ += static_cast<double>(duration.count());
        inner_.sleep(duration);
    }
    std::chrono::microseconds scaled(Millis duration) const override {
        return inner_.scaled(duration);
    }
    double pausedMs() const { return pausedMs_; }

  private:
    SystemClock inner_;
    double pausedMs_ = 0;
};

}  // namespace tarvel::bench
