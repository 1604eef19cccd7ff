#include "floor_time.h"

#include <map>
#include <string>

namespace tarvel::bench {
namespace {
struct PortState {
    std::uint32_t baud = 115200;
    SerialTimeouts timeouts;
};

double wireMs(std::size_t bytes, std::uint32_t baud) {
    return static_cast<double>(bytes) * 10.0 * 1000.0 / static_cast<double>(baud);
}

double expiredMs(const TraceEvent& read, const SerialTimeouts& t) {
    if (read.bytes.size() >= read.requested) return 0;
    if (t.readInterval == kImmediateRead && t.readTotalConstant == 0) return 0;
    if (read.bytes.empty())
        return static_cast<double>(t.readTotalConstant) +
               static_cast<double>(read.requested) * t.readTotalMultiplier;
    return static_cast<double>(t.readInterval);
}
}  // namespace

FloorTime floorTime(const std::vector<TraceEvent>& events, double pauseMs) {
    FloorTime floor;
    floor.pauseMs = pauseMs;
    std::map<std::string, PortState> ports;
    for (const TraceEvent& e : events) {
        PortState& port = ports[e.portName];
        switch (e.kind) {
            case TraceEvent::Kind::Line:
                port.baud = e.baud;
                break;
            case TraceEvent::Kind::Timeouts:
                port.timeouts = e.timeouts;
                break;
            case TraceEvent::Kind::Write:
                floor.wireMs += wireMs(e.bytes.size(), port.baud);
                break;
            case TraceEvent::Kind::Read:
                floor.wireMs += wireMs(e.bytes.size(), port.baud);
                floor.expiredReadMs += expiredMs(e, port.timeouts);
                break;
            case TraceEvent::Kind::Pause:
                floor.pauseMs += static_cast<double>(e.pause.count());
                break;
            default:
                break;
        }
    }
    return floor;
}

}  // namespace tarvel::bench
