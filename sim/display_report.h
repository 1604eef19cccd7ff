#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::sim {

// What the simulated display holds and has seen: the JSON summary beside a flash dump.
struct DisplayReport {
    bool powered = false;
    std::string mode;  // "normal", "loader", "isp" (ISP code running), "booting", "restarting",
                       // "dead", "mains off"
    std::string modelName;
    std::string serial;

    // Main flash.
    std::optional<std::uint32_t> flashBase;     // lowest written address
    std::vector<std::uint8_t> flash;            // from flashBase to the highest written address
    std::vector<std::uint16_t> upperAddresses;  // of the firmware blocks, in first-seen order

    // 128-byte block downloads: the sub-micro code buffer and the EDID buffer, each as
    // far as blocks reached (size a multiple of 128).
    std::vector<std::uint8_t> subMicroCode;
    std::uint8_t writeFlashCommand = 0;  // 0x01 or 0x04 once a flash write was accepted
    std::vector<std::uint8_t> edid;
    std::uint8_t edidSubCommand = 0;  // 0x10 VGA, 0x11 DVI

    unsigned frames = 0;  // frames heard and understood
    unsigned acks = 0;
    unsigned naks = 0;
    unsigned restarts = 0;
    unsigned erases = 0;
    unsigned ispRecords = 0;                 // accepted
    unsigned firmwareBlocks = 0;             // accepted
    unsigned powerOnFrames = 0;              // "POW" set 1 and "PON" understood
    unsigned powerOnFramesAtWrongSpeed = 0;  // the same frames sent at a speed not listened to
    unsigned noiseBytes = 0;
    unsigned mainsCycles = 0;                     // times the mains were switched off
    std::map<std::string, unsigned> frameCounts;  // understood frames by name
};

}  // namespace tarvel::sim
