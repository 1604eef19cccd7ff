#include "sim/transcript.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace tarvel::sim {

std::string hexText(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    char two[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        if (!out.empty()) out += ' ';
        out += two;
    }
    return out;
}

std::string transcriptLine(const TranscriptEntry& e) {
    nlohmann::ordered_json j{{"t", std::round(e.timeMs * 1000.0) / 1000.0},
                             {"dir", e.tx ? "tx" : "rx"},
                             {"hex", hexText(e.bytes)},
                             {"baud", e.baud},
                             {"frame", e.frame}};
    if (!e.note.empty()) j["note"] = e.note;
    return j.dump();
}

}  // namespace tarvel::sim
