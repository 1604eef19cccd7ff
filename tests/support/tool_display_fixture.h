#pragma once
// A simulated display for tests of tarvel-flash: started from a scenario, with the tool's
// update run against it at the same time scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {

class ToolWithDisplay : public ::testing::Test {
  protected:
    explicit ToolWithDisplay(std::string scale = "0.05") : scale_(std::move(scale)) {}

    void startDisplay(const nlohmann::json& scenario) {
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--scenario", SimProcess::writeScenario(dir, scenario).string(), "--time-scale",
            scale_});
        ASSERT_TRUE(sim->started()) << sim->startError();
    }
    ToolRun update(const std::string& file, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"update",        file,           "--port",
                                      sim->portPath(), "--time-scale", scale_};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args);
    }
    // What the display saw, from its summary once it is stopped.
    nlohmann::json displaySummary() {
        sim->stop();
        return sim->summary();
    }
    unsigned framesReceived() { return displaySummary()["counts"]["frames"].get<unsigned>(); }
    // A settings file whose port map gives COM5 the display's device.
    std::filesystem::path com5Settings() const {
        return dir.write("ports.ini", "[Ports]\nCOM5=" + sim->portPath() + "\n");
    }

    TempDir dir;
    std::unique_ptr<SimProcess> sim;

  private:
    std::string scale_;
};

}  // namespace tarvel::test
