// tarvel-flash update when the line goes away during it: the simulator ends (its
// pseudo-terminal vanishes, its TCP connection closes) at a chosen moment, and the tool
// says what happened, what state the display is in and what to do. These run alone: a
// pseudo-terminal whose display died can hold its number for a moment, and a test beside
// them would find its own new terminal of that number in use.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

constexpr const char* kScale = "0.1";
const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";
const std::string kRunAgain =
    "run the same update again to recover; the search finds a display in its loader";

struct LineCutCase {
    const char* name;
    bool tcp;
    std::string scale;
    std::string cutWhen;  // the frame the display heard last, or the tool's status text
    nlohmann::json faults;
    std::vector<std::string> options;
    std::string cause;  // a regular expression; DEVICE stands for the port's device
    std::string displayState;
    std::string advice;
};

class LineCutDuringUpdate : public ::testing::TestWithParam<LineCutCase> {};

TEST_P(LineCutDuringUpdate, SaysWhatHappenedToTheLine) {
    const LineCutCase& c = GetParam();
    TempDir dir;
    // Slow blocks keep the moment open long enough to cut in.
    nlohmann::json scenario{{"start", "on"}, {"modelName", "TVL-5500"}, {"blockWriteMs", 4000}};
    if (!c.faults.is_null()) scenario["faults"] = c.faults;
    std::vector<std::string> args{"--scenario", SimProcess::writeScenario(dir, scenario).string(),
                                  "--time-scale", c.scale};
    if (c.tcp) args.insert(args.end(), {"--tcp", "0"});
    SimProcess sim(args);
    ASSERT_TRUE(sim.started()) << sim.startError();
    RunningTool tool(dir,
                     {"update", kMainSample, "--port", sim.portPath(), "--time-scale", c.scale});
    const auto heard = [&] {
        for (const auto& line : sim.transcript())
            if (line["frame"] == c.cutWhen) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!heard() && !tool.waitForOutput(c.cutWhen, std::chrono::milliseconds(5)) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    sim.stop();
    EXPECT_EQ(tool.wait(), 5) << tool.err();
    const std::string err = tool.err();
    std::smatch lines;
    ASSERT_TRUE(std::regex_search(
        err, lines, std::regex("Update AP error!!\nCause: (.*)\nDisplay: (.*)\nNext step: (.*)\n")))
        << err;
    const std::string device = std::regex_replace(sim.portPath(), std::regex(R"([.])"), R"(\.)");
    EXPECT_TRUE(std::regex_match(
        lines[1].str(), std::regex(std::regex_replace(c.cause, std::regex("DEVICE"), device))))
        << lines[1];
    EXPECT_EQ(lines[2], c.displayState);
    EXPECT_EQ(lines[3], c.advice);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, LineCutDuringUpdate,
    ::testing::Values(
        LineCutCase{"PortVanishesDuringTheBlocks",
                    false,
                    kScale,
                    "Download firmware code...",
                    {},
                    {},
                    R"(the port vanished \(DEVICE is gone: unplugged\?\) while sending the )"
                    R"(firmware block \d+ at address 0x[0-9A-F]{8})",
                    "the display's flash is erased and it waits in its loader",
                    kRunAgain},
        LineCutCase{"ConnectionEndsDuringTheBlocks",
                    true,
                    kScale,
                    "Download firmware code...",
                    {},
                    {},
                    R"(I/O error on the port while sending the firmware block \d+ at address )"
                    R"(0x[0-9A-F]{8})",
                    "the display's flash is erased and it waits in its loader",
                    kRunAgain},
        // Cut while the tool waits out an unanswered update-mode request (ten seconds over
        // the Ethernet interface, a tenth of that here): the reopen at the loader's rate
        // finds no device.
        LineCutCase{"ReopenForTheLoaderFails",
                    false,
                    kScale,
                    "URT=0",
                    {{{"frame", "URT=0"}, {"action", "ignore"}}},
                    {"--vcom"},
                    R"(the port could not be opened again at 115200 for the loader: .*DEVICE.*)",
                    "the display's flash is unchanged; it may wait in its loader",
                    "run the same update again; the search finds a display in its loader"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvel::test
