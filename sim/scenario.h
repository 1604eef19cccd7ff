#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::sim {

using Bytes = std::vector<std::uint8_t>;

enum class StartState { PoweredOff, PoweredOn, Loader };

// Which power-state query the display's control firmware understands.
enum class PowerQueryStyle { Both, RpoOnly, PowOnly };

enum class FaultAction {
    Ignore,   // no answer, the frame is not acted on
    Nak,      // answered with NAK, the frame is not acted on
    Corrupt,  // acted on; one byte of the answer is flipped
    Garbage,  // acted on; extra bytes go out before the answer
    Hangup,   // not acted on; the line goes away for good, as with a cable or adapter pulled
};

// A misbehaviour aimed at frames of one name (the names the transcript shows: "MNA",
// "POW=1", "isp-record", "firmware-block", "erase", ... or "*" for every frame).
struct FrameFault {
    std::string frame;
    FaultAction action = FaultAction::Ignore;
    // Hits only the frame at this position: for ISP records the number of records
    // accepted since the last sync, for firmware blocks the number accepted since the
    // last erase, for 128-byte block downloads offset / 128, for every other frame the
    // number of frames of that name acted on before. Any position when empty.
    std::optional<unsigned> index;
    // How many frames it hits before it is spent; unlimited when empty.
    std::optional<unsigned> times;
    std::size_t byte = 0;         // Corrupt: which answer byte
    std::uint8_t xorMask = 0xFF;  // Corrupt: flipped bits
    Bytes garbage;                // Garbage: sent before the answer
};

// How the simulated display behaves. Times are the display's own, in milliseconds; a
// run's time scale shortens all of them together.
struct Scenario {
    StartState start = StartState::PoweredOff;
    std::string modelName = "QRT4402";  // reported to "MNA", up to 13 characters
    std::string serial = "SIM0000001";  // kept for the summary; no frame reads it
    bool answersModelName = true;
    PowerQueryStyle powerQuery = PowerQueryStyle::Both;
    std::uint8_t address = 0x01;  // the display's address in its control answers
    std::vector<FrameFault> faults;
    // The display goes silent for good after this many frames heard (power loss).
    std::optional<unsigned> powerLossAfterFrames;

    double answerDelayMs = 0;    // before every answer
    double bootMs = 2000;        // after a switch-on from standby, deaf meanwhile
    double restartMs = 500;      // leaving the loader, deaf meanwhile
    double eraseMs = 4000;       // main flash erase, busy meanwhile
    double flashWriteMs = 1000;  // sub-micro / MCU-board flash write, busy meanwhile
    double blockWriteMs = 0;     // one firmware block into flash
    double receiveGapMs = 100;   // a pause this long inside a frame drops what came so far

    std::uint32_t controlBaud = 19200;  // the control firmware's line speed
    std::uint32_t loaderBaud = 115200;  // the loader's line speed
    bool anySpeed = false;              // understand frames at any host speed
};

struct ScenarioResult {
    std::optional<Scenario> scenario;
    std::string error;  // why the text is not a scenario
};

// Reads a scenario from JSON text; unknown keys are errors, so typos do not pass silently.
ScenarioResult parseScenario(std::string_view jsonText);
ScenarioResult loadScenario(const std::filesystem::path& file);

}  // namespace tarvel::sim
