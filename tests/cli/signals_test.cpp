// tarvel-flash update under real signals and broken outputs, against the real simulator:
// what it says, how it ends, what the display's flash holds and how the port is left.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/port_fixtures.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kScale = "0.1";
const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";

class ToolUnderSignals : public ::testing::Test {
  protected:
    void SetUp() override {
        sim = std::make_unique<SimProcess>(
            std::vector<std::string>{"--scenario",
                                     SimProcess::writeScenario(dir, {{"start", "on"},
                                                                     {"modelName", "TVL-5500 LX"},
                                                                     {"eraseMs", 4000},
                                                                     {"blockWriteMs", 100}})
                                         .string(),
                                     "--time-scale", kScale});
        ASSERT_TRUE(sim->started()) << sim->startError();
        found = cookedSettings(deviceSettings(sim->portPath()));
        setDeviceSettings(sim->portPath(), found);
    }
    std::vector<std::string> update(const std::string& traceName = "trace.txt") const {
        return {"update",       kMainSample, "--port",  sim->portPath(),
                "--time-scale", kScale,      "--trace", trace(traceName).string()};
    }
    std::filesystem::path trace(const std::string& name = "trace.txt") const {
        return dir.path() / name;
    }
    nlohmann::json displaySummary() {
        sim->stop();
        return sim->summary();
    }
    void expectPortAsFound() const {
        EXPECT_TRUE(sameSettings(deviceSettings(sim->portPath()), found));
    }

    TempDir dir;
    TempDir toolDir;
    std::unique_ptr<SimProcess> sim;
    termios found{};
};

struct SignalCase {
    const char* name;
    int signal;
    int exitStatus;
};

class SignalBeforeTheErase : public ToolUnderSignals,
                             public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalBeforeTheErase, StopsAtOnceAndChangesNothing) {
    RunningTool tool(toolDir, update());
    ASSERT_TRUE(tool.waitForOutput("Download ISP code...")) << tool.err();
    tool.signal(GetParam().signal);
    EXPECT_EQ(tool.wait(5s), GetParam().exitStatus) << tool.err();
    // The flash is as it was, but the display was sent into its loader: it says so, and how
    // to get it back.
    EXPECT_NE(tool.err().find("Display: the display's flash is unchanged, but the display was "
                              "left in its loader"),
              std::string::npos)
        << tool.err();
    EXPECT_NE(tool.err().find("Next step: run the same update again (the search finds a display "
                              "in its loader); or, to start the firmware it still holds, power it "
                              "off"),
              std::string::npos)
        << tool.err();
    expectPortAsFound();
    EXPECT_FALSE(std::filesystem::exists(
        "/var/lock/LCK.." + std::filesystem::path(sim->portPath()).filename().string()));
    EXPECT_EQ(readWhole(trace()).substr(readWhole(trace()).rfind(' ') + 1), "close\n");
    const auto summary = displaySummary();
    EXPECT_EQ(summary["counts"]["erases"], 0);
    EXPECT_EQ(summary["counts"]["firmwareBlocks"], 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalBeforeTheErase,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, 130},
                                           SignalCase{"Terminate", SIGTERM, 143},
                                           SignalCase{"HangUp", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolUnderSignals, OneSignalDuringTheEraseOnlyWarnsAndTheTraceFollows) {
    RunningTool tool(toolDir, update());
    ASSERT_TRUE(tool.waitForOutput("Erase flash...")) << tool.err();
    // Written as the frames pass: the erase frame is in the file while the erase runs.
    EXPECT_NE(readWhole(trace()).find("write 05 19 FF FF E4\n"), std::string::npos);
    tool.signal(SIGINT);
    ASSERT_TRUE(tool.waitForOutput("send SIGINT again within 10 seconds")) << tool.err();
    EXPECT_NE(tool.err().find("stopping now leaves the display without firmware. The update "
                              "finishes in about "),
              std::string::npos)
        << tool.err();
    EXPECT_EQ(tool.wait(), 0) << tool.err();
    expectPortAsFound();
    const auto summary = displaySummary();
    EXPECT_EQ(summary["counts"]["erases"], 1);
    EXPECT_GT(summary["flash"]["size"].get<unsigned>(), 0u);
}

// Stopped while the display is switched on again, after the whole image was written: the
// JSON and the log record both say the run was stopped, and that the display holds the new
// firmware.
TEST_F(ToolUnderSignals, StopWhileSwitchingOnIsTheSameInTheJsonAndTheLog) {
    const auto log = dir.path() / "updates.jsonl";
    std::vector<std::string> args = update();
    args.insert(args.end(), {"--json", "--log", log.string()});
    RunningTool tool(toolDir, args);
    // The restart frame, then the close that ends the update: the power-on waits have begun.
    const auto written = [&] {
        const std::string text = readWhole(trace());
        const auto restart = text.find("write 04 20 01 DB");
        return restart != std::string::npos && text.find(" close", restart) != std::string::npos;
    };
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!written() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(written()) << tool.err();
    tool.signal(SIGINT);
    EXPECT_EQ(tool.wait(5s), 130) << tool.err();
    const auto json = nlohmann::json::parse(readWhole(toolDir.path() / "out"));
    const auto record = nlohmann::json::parse(readWhole(log));
    for (const auto& r : {json, record}) {
        EXPECT_EQ(r["exitStatus"], 130) << r.dump();
        EXPECT_EQ(r["success"], false);
        EXPECT_EQ(r["outcome"], "stopped");
        EXPECT_EQ(r["displayState"],
                  "the display holds the new firmware, but was not switched on again");
        EXPECT_EQ(r["advice"], "switch it on with its remote or button");
    }
}

TEST_F(ToolUnderSignals, SecondSignalStopsTheWriteAndTheSameUpdateRecovers) {
    {
        RunningTool tool(toolDir, update());
        ASSERT_TRUE(tool.waitForOutput("Download firmware code...")) << tool.err();
        tool.signal(SIGTERM);
        ASSERT_TRUE(tool.waitForOutput("again within 10 seconds")) << tool.err();
        tool.signal(SIGTERM);
        EXPECT_EQ(tool.wait(5s), 143) << tool.err();
        EXPECT_NE(tool.err().find("Display: the display has no firmware now and waits in its "
                                  "loader\nNext step: run the same update again to recover it\n"),
                  std::string::npos)
            << tool.err();
    }
    expectPortAsFound();
    const std::string stopped = readWhole(trace());
    EXPECT_EQ(stopped.substr(stopped.rfind(' ') + 1), "close\n");
    EXPECT_EQ(stopped.find("write 04 20 01 DB"), std::string::npos);  // no restart frame

    ToolRun again = runTool(update());
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    expectPortAsFound();
    EXPECT_GT(displaySummary()["flash"]["size"].get<unsigned>(), 0u);
}

// A reader that went away, and one that stopped reading with its pipe full.
TEST_F(ToolUnderSignals, BrokenOrFullOutputEndsNoUpdate) {
    int closed[2];
    ASSERT_EQ(::pipe(closed), 0);
    ::close(closed[0]);
    RunningTool headGone(toolDir, update(), closed[1]);
    ::close(closed[1]);
    EXPECT_EQ(headGone.wait(), 0) << headGone.err();
    // Its ending reaches the user all the same.
    EXPECT_NE(headGone.err().find("Display: the display restarted with the new firmware"),
              std::string::npos)
        << headGone.err();

    int full[2];
    ASSERT_EQ(::pipe(full), 0);
    ::fcntl(full[1], F_SETFL, O_NONBLOCK);
    const std::vector<char> filler(4096, 'x');
    while (::write(full[1], filler.data(), filler.size()) > 0) {
    }
    ::fcntl(full[1], F_SETFL, 0);
    TempDir secondDir;
    RunningTool stalled(secondDir, update("stalled.txt"), full[1]);
    ::close(full[1]);
    // The update runs to its restart frame although nobody reads the progress.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (readWhole(trace("stalled.txt")).find("write 04 20 01 DB") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_NE(readWhole(trace("stalled.txt")).find("write 04 20 01 DB"), std::string::npos);
    // Once the reader drains the pipe, the last lines go out and the tool ends.
    std::thread drain([fd = full[0]] {
        std::vector<char> sink(65536);
        while (::read(fd, sink.data(), sink.size()) > 0) {
        }
    });
    EXPECT_EQ(stalled.wait(), 0) << stalled.err();
    drain.join();
    ::close(full[0]);
    EXPECT_EQ(displaySummary()["counts"]["erases"], 2);
}

// Several displays: a signal stops those whose flash is untouched and lets the one being
// written finish.
TEST(FleetUnderSignals, DisplaysBeingWrittenGoOnAndTheOthersStop) {
    TempDir dir, toolDir;
    SimProcess sim({"--count", "3", "--time-scale", kScale, "--scenario",
                    SimProcess::writeScenario(
                        dir, {{"start", "on"}, {"modelName", "TVL-5500"}, {"eraseMs", 4000}})
                        .string()});
    ASSERT_TRUE(sim.started()) << sim.startError();
    std::vector<std::string> args{"update", kMainSample, "--time-scale", kScale, "--jobs", "1"};
    for (const auto& port : sim.portPaths()) args.insert(args.end(), {"--port", port});
    RunningTool tool(toolDir, args);
    ASSERT_TRUE(tool.waitForOutput("Erase flash...")) << tool.err();
    tool.signal(SIGINT);
    ASSERT_TRUE(tool.waitForOutput("Displays being written: 1.")) << tool.err();
    EXPECT_EQ(tool.wait(), 130) << tool.err();
    // The two still waiting for their turn were not started: nothing was sent to them.
    EXPECT_TRUE(tool.waitForOutput("1 of 3 displays updated, 0 failed, 2 not started\n"))
        << tool.err();
    EXPECT_TRUE(tool.waitForOutput("not started  "));
    EXPECT_TRUE(tool.waitForOutput("    Next step: run the update again for this display\n"));
    sim.stop();
    EXPECT_GT(sim.summary(1)["flash"]["size"].get<unsigned>(), 0u);  // finished
    for (int n = 2; n <= 3; ++n) EXPECT_EQ(sim.summary(n)["counts"]["frames"], 0) << n;
}

}  // namespace
}  // namespace tarvel::test
