#include "trace_text.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvel::bench {
namespace {
using Kind = TraceEvent::Kind;

const std::map<std::string, Kind> kKinds{{"line", Kind::Line},   {"timeouts", Kind::Timeouts},
                                         {"write", Kind::Write}, {"read", Kind::Read},
                                         {"pause", Kind::Pause}, {"open", Kind::Open},
                                         {"close", Kind::Close}, {"purge", Kind::Purge}};

// The hex bytes after the kind, up to the detail in parentheses.
std::vector<std::uint8_t> bytesOf(std::istringstream& in) {
    std::vector<std::uint8_t> bytes;
    for (std::string token; in >> token && token.front() != '(';)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    return bytes;
}
}  // namespace

std::vector<TraceEvent> readTraceFile(const std::filesystem::path& file) {
    std::vector<TraceEvent> events;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        std::istringstream words(line);
        double ms = 0;
        std::string port, kind;
        words >> ms >> port >> kind;
        // A COM port is shown with its device: "COM5 (/dev/ttyUSB0)".
        if (!kind.empty() && kind.front() == '(') {
            port += ' ' + kind;
            while (port.back() != ')' && words >> kind) port += ' ' + kind;
            words >> kind;
        }
        auto known = kKinds.find(kind);
        if (known == kKinds.end()) continue;
        TraceEvent e;
        e.at = Clock::TimePoint(std::chrono::microseconds(static_cast<long long>(ms * 1000)));
        e.kind = known->second;
        e.portName = port;
        const auto detailAt = line.find('(', static_cast<std::size_t>(words.tellg()));
        const std::string detail =
            line.substr(detailAt == std::string::npos ? line.size() : detailAt + 1);
        SerialTimeouts& t = e.timeouts;
        unsigned long long number = 0;
        switch (e.kind) {
            case Kind::Line:
                e.baud = static_cast<std::uint32_t>(std::stoul(detail));
                break;
            case Kind::Timeouts:
                std::sscanf(detail.c_str(), "interval %u, read %u+%u*n, write %u+%u*n",
                            &t.readInterval, &t.readTotalConstant, &t.readTotalMultiplier,
                            &t.writeTotalConstant, &t.writeTotalMultiplier);
                break;
            case Kind::Write:
                e.bytes = bytesOf(words);
                break;
            case Kind::Read:
                e.bytes = bytesOf(words);
                std::sscanf(detail.c_str(), "max %llu", &number);
                e.requested = static_cast<std::size_t>(number);
                break;
            case Kind::Pause:
                e.pause = Millis(std::stoll(detail));
                break;
            default:
                break;
        }
        events.push_back(std::move(e));
    }
    return events;
}

}  // namespace tarvel::bench
