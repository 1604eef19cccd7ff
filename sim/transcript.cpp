#include "sim/transcript.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/hex_text.h"

namespace tarvel::sim {

std::string transcriptLine(const TranscriptEntry& e) {
    nlohmann::ordered_json j{{"t", std::round(e.timeMs * 1000.0) / 1000.0},
                             {"dir", e.tx ? "tx" : "rx"},
                             {"hex", hexText(e.bytes, " ")},
                             {"baud", e.baud},
                             {"frame", e.frame}};
    if (!e.note.empty()) j["note"] = e.note;
    return j.dump();
}

}  // namespace tarvel::sim
