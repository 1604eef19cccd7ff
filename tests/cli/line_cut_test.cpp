// tarvel-flash update when the line goes away during it: the simulator ends (its
// pseudo-terminal vanishes, its TCP connection closes) at a chosen moment, or hangs its
// line up as a frame arrives, and the tool
// says what happened, what state the display is in and what to do; with the restart frame
// not heard the update has failed, once it is acknowledged it has not. These run alone: a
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
const std::string kRestartLost =
    "reconnect the display's cable, then run the same update again (the search finds a display "
    "in its loader); or, to start the new firmware it holds, power it off, unplug its power "
    "cord and plug it back in, power it on";
const std::string kVanished =
    R"(the port vanished \(DEVICE is gone: unplugged\?\) while sending the )";
// Fast blocks and erase for the rows whose moment comes only after the download.
const nlohmann::json kQuickDownload{{"blockWriteMs", 0}, {"eraseMs", 500}};

struct LineCutCase {
    const char* name;
    bool tcp;
    std::string scale;
    // The frame the display heard last, or the tool's status text; empty: the scenario's
    // hangup fault takes the line away.
    std::string cutWhen;
    nlohmann::json faults;
    std::vector<std::string> options;
    std::string cause;  // a regular expression; DEVICE stands for the port's device
    std::string displayState;
    std::string advice;
    int status = 5;
    nlohmann::json display = nlohmann::json::object();  // over the scenario below
    // The log record's failure: its kind, and whether the new firmware was whole ("" : not
    // checked).
    std::string failureKind = {};
    bool flashWritten = false;
};

class LineCutDuringUpdate : public ::testing::TestWithParam<LineCutCase> {};

TEST_P(LineCutDuringUpdate, SaysWhatHappenedToTheLine) {
    const LineCutCase& c = GetParam();
    TempDir dir;
    // Slow blocks keep the moment open long enough to cut in during the download.
    nlohmann::json scenario{{"start", "on"}, {"modelName", "TVL-5500"}, {"blockWriteMs", 4000}};
    scenario.update(c.display);
    if (!c.faults.is_null()) scenario["faults"] = c.faults;
    std::vector<std::string> args{"--scenario", SimProcess::writeScenario(dir, scenario).string(),
                                  "--time-scale", c.scale};
    if (c.tcp) args.insert(args.end(), {"--tcp", "0"});
    SimProcess sim(args);
    ASSERT_TRUE(sim.started()) << sim.startError();
    const std::string log = (dir.path() / "update.jsonl").string();
    std::vector<std::string> options{"update", kMainSample, "--port",       sim.portPath(),
                                     "--log",  log,         "--time-scale", c.scale};
    options.insert(options.end(), c.options.begin(), c.options.end());
    RunningTool tool(dir, options);
    const auto heard = [&] {
        for (const auto& line : sim.transcript())
            if (line["frame"] == c.cutWhen) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!c.cutWhen.empty() && !heard() &&
           !tool.waitForOutput(c.cutWhen, std::chrono::milliseconds(5)) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    if (!c.cutWhen.empty()) sim.stop();
    EXPECT_EQ(tool.wait(), c.status) << tool.err();
    // A failure's lines go to standard error after the status text, a success's to standard
    // output, without a cause.
    const bool failed = c.status != 0;
    const std::string said = failed ? tool.err() : tool.out();
    std::smatch lines;
    ASSERT_TRUE(std::regex_search(
        said, lines,
        std::regex(failed ? "Update AP error!!\nCause: (.*)\nDisplay: (.*)\nNext step: (.*)\n"
                          : "()Display: (.*)\nNext step: (.*)\n")))
        << said;
    const std::string device = std::regex_replace(sim.portPath(), std::regex(R"([.])"), R"(\.)");
    EXPECT_TRUE(std::regex_match(
        lines[1].str(), std::regex(std::regex_replace(c.cause, std::regex("DEVICE"), device))))
        << lines[1];
    EXPECT_EQ(lines[2], c.displayState);
    EXPECT_EQ(lines[3], c.advice);
    if (!c.failureKind.empty()) {
        const auto record = nlohmann::json::parse(readWhole(log));
        EXPECT_EQ(record["failure"]["kind"], c.failureKind) << record;
        EXPECT_EQ(record["failure"]["flashWritten"], c.flashWritten) << record;
    }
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
                    kRunAgain,
                    5,
                    nlohmann::json::object(),
                    "link error",
                    false},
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
                    "run the same update again; the search finds a display in its loader"},
        // Gone after the last block's answer, before the restart frame went out: its write
        // fails, and the display waits in its loader with the new firmware. (The moment is
        // the pause before the frame: the time scale keeps it a quarter of a second long.)
        LineCutCase{"PortVanishesBeforeTheRestartFrame",
                    false,
                    "0.5",
                    "Resset system...",
                    {},
                    {},
                    kVanished + "restart frame",
                    "the display's flash holds the new firmware, written and checked by CRC, but "
                    "the display did not get the restart frame: it waits in its loader",
                    kRestartLost,
                    5,
                    kQuickDownload,
                    "write error",
                    true},
        // The restart frame went out and the line went down as it arrived, while its answer
        // was awaited: the tool cannot know whether the display heard it.
        LineCutCase{"PortVanishesAtTheRestartFrame",
                    false,
                    kScale,
                    "",
                    {{{"frame", "restart"}, {"action", "hangup"}}},
                    {},
                    kVanished + "restart frame",
                    "the display's flash holds the new firmware, written and checked by CRC, but "
                    "the line went down as the restart frame went out: the display may still "
                    "wait in its loader",
                    kRestartLost,
                    5,
                    kQuickDownload,
                    "link error",
                    true},
        LineCutCase{"ConnectionEndsAtTheRestartFrame",
                    true,
                    kScale,
                    "",
                    {{{"frame", "restart"}, {"action", "hangup"}}},
                    {},
                    "I/O error on the port while sending the restart frame",
                    "the display's flash holds the new firmware, written and checked by CRC, but "
                    "the line went down as the restart frame went out: the display may still "
                    "wait in its loader",
                    kRestartLost,
                    5,
                    kQuickDownload,
                    "link error",
                    true},
        // The display acknowledged the restart frame; the line goes down at the power query
        // after it (discovery's was the first), which then gets no answer: a success that
        // says so.
        LineCutCase{"PortVanishesAtThePowerQueryAfterTheRestart",
                    false,
                    kScale,
                    "",
                    {{{"frame", "RPO"}, {"action", "hangup"}, {"index", 1}}},
                    {},
                    "",
                    "the display restarted with the new firmware but did not confirm it is on",
                    "switch it on with its remote or button",
                    0,
                    kQuickDownload}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvel::test
