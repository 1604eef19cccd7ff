#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/simulated_display.h"

namespace tarvel::sim {

// Where the displays of one simulator process come from. With count N each display
// (numbered 1..N) gets its own line, state, transcript and flash dump.
struct FleetOptions {
    int count = 1;
    Scenario scenario;                    // every display's, unless one has its own
    std::map<int, Scenario> ownScenario;  // by display number
    RunOptions run;
    std::optional<std::string> linkPath;   // one display: PATH; several: PATH1..PATHN
    std::optional<std::uint16_t> tcpPort;  // several: PORT..PORT+N-1 (0: any free ones)
    std::optional<std::filesystem::path> transcript;
    std::optional<std::filesystem::path> flashDump;
};

// A file of one display: the file itself for a single display, else the display's
// number before the extension (flash.bin -> flash3.bin), so each keeps its own.
std::filesystem::path numberedFile(const std::filesystem::path& file, int number, int count);

// A "--scenario" value: "FILE" for every display, or "N=FILE" for display N alone.
struct ScenarioChoice {
    std::optional<int> display;
    std::filesystem::path file;
};
ScenarioChoice parseScenarioChoice(const std::string& text);

// The running displays of one process.
class DisplayFleet {
  public:
    struct StartResult {
        std::unique_ptr<DisplayFleet> fleet;
        std::string error;
    };
    static StartResult start(const FleetOptions& options);

    // What each display's host opens, display 1 first.
    std::vector<std::string> addresses() const;
    void stop();
    // Every display's mains together, as on one power strip.
    void switchMains(bool on);
    // Writes every display's flash dump, when one was asked for; why not, else empty.
    std::string writeFlashDumps() const;

  private:
    explicit DisplayFleet(const FleetOptions& options) : options_(options) {}
    FleetOptions options_;
    std::vector<std::unique_ptr<SimulatedDisplay>> displays_;
};

}  // namespace tarvel::sim
