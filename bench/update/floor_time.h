#pragma once
#include <vector>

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

}  // namespace tarvel::bench
