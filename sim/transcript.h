#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarvel::sim {

// One line of the transcript: what crossed the line, when and at which host speed.
struct TranscriptEntry {
    double timeMs = 0;  // since the simulator started, real (unscaled) milliseconds
    bool tx = false;    // "tx" display to host, "rx" host to display
    std::vector<std::uint8_t> bytes;
    std::uint32_t baud = 0;
    std::string frame;  // decoded frame name, or "noise"
    std::string note;   // why a heard frame was not acted on; empty when it was
};

// {"t":12.5,"dir":"rx","hex":"03 0A F3","baud":115200,"frame":"check"} (note when set).
std::string transcriptLine(const TranscriptEntry& entry);

}  // namespace tarvel::sim
