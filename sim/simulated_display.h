#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/port/clock.h"
#include "sim/display.h"
#include "sim/host_line.h"
#include "sim/line_runner.h"
#include "sim/scenario.h"

namespace tarvel::sim {

struct SimOptions {
    Scenario scenario;
    RunOptions run;
    std::optional<std::filesystem::path> linkPath;  // a symlink to the pty slave
    std::optional<std::uint16_t> tcpPort;           // listen on loopback instead of a pty
};

// A simulated display running in a thread of this process, on a pseudo-terminal (or a
// loopback TCP port). Tests open portPath() like any serial device and inspect report()
// and transcript() while it runs or after stop().
class SimulatedDisplay {
  public:
    struct StartResult {
        std::unique_ptr<SimulatedDisplay> display;
        std::string error;
    };
    static StartResult start(SimOptions options);

    ~SimulatedDisplay();
    SimulatedDisplay(const SimulatedDisplay&) = delete;
    SimulatedDisplay& operator=(const SimulatedDisplay&) = delete;

    // The slave device path, or "tcp://127.0.0.1:PORT".
    const std::string& portPath() const;
    void stop();  // idempotent; the state stays readable
    // The display's mains off or on again; its port stays (a display on a fixed cable).
    void switchMains(bool on);
    DisplayReport report() const;
    std::vector<TranscriptEntry> transcript() const;

  private:
    SimulatedDisplay() = default;

    std::unique_ptr<SystemClock> clock_;
    std::unique_ptr<HostLine> line_;
    std::unique_ptr<LineRunner> runner_;
    std::thread thread_;
};

}  // namespace tarvel::sim
