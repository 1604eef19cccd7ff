#pragma once
#ifndef _WIN32
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/hex_fixtures.h"

namespace tarvel::test {

// The real tarvel-display-sim executable, started with the given arguments plus its own
// --flash-dump and --transcript files in a temporary folder. The constructor waits for
// the first lines of its output, the ports to open (pty slaves or tcp://127.0.0.1:PORT),
// one per display (as many as a "--count" among the arguments asks for). The files of
// display n (1..count) are read with the number; a single display has number 1.
class SimProcess {
  public:
    explicit SimProcess(std::vector<std::string> arguments = {});
    ~SimProcess();  // stops it if still running
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    static std::string executable();  // TARVEL_BINARY_DIR "/sim/tarvel-display-sim"

    bool started() const { return !portPath_.empty(); }
    const std::string& portPath() const { return portPath_; }
    const std::vector<std::string>& portPaths() const { return portPaths_; }
    const std::string& startError() const { return startError_; }
    // SIGTERM, wait; returns the exit status (or -1). The files below are complete then.
    int stop();
    // Every display's mains off or on again (SIGUSR1, SIGUSR2); their ports stay.
    void switchMains(bool on);

    // The main flash, lowest to highest address.
    std::vector<std::uint8_t> flashDump(int display = 1) const;
    nlohmann::json summary(int display = 1) const;                  // the dump's .json companion
    std::vector<nlohmann::json> transcript(int display = 1) const;  // one object per line
    const std::filesystem::path& folder() const { return dir_.path(); }

    // Writes a scenario file into dir, to pass as "--scenario" path.
    static std::filesystem::path writeScenario(const TempDir& dir, const nlohmann::json& scenario);

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int status_ = -1;
    int count_ = 1;
    std::string portPath_;
    std::vector<std::string> portPaths_;
    std::string startError_;
    std::filesystem::path dumpPath_;
    std::filesystem::path transcriptPath_;

    std::filesystem::path displayFile(const std::filesystem::path& file, int display) const;
};

}  // namespace tarvel::test
#endif
