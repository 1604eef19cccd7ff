// tarvel-display-sim --count: several displays from one process, each with its own line,
// state, scenario, transcript and flash dump.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "sim/display_fleet.h"
#include "tests/sim/sim_frames.h"
#include "tests/support/port_fixtures.h"
#include "tests/support/sim_host_port.h"
#include "tests/support/sim_process.h"

namespace tarvel::sim::test {
namespace {

using tarvel::test::HostPort;
using tarvel::test::SimProcess;
using tarvel::test::TempDir;
using tarvel::test::unusedTcpPort;

TEST(SimFleet, EachDisplayHasItsOwnLinkScenarioStateAndFiles) {
    TempDir dir;
    auto loader = dir.write("loader.json", R"({"start": "loader"})");
    auto named = dir.write("named.json", R"({"start": "on", "modelName": "TVL-5500"})");
    const std::string prefix = (dir.path() / "display").string();
    SimProcess sim({"--count", "3", "--link", prefix, "--time-scale", "0.05", "--scenario",
                    named.string(), "--scenario", "2=" + loader.string()});
    ASSERT_TRUE(sim.started()) << sim.startError();
    ASSERT_EQ(sim.portPaths().size(), 3u);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(std::filesystem::read_symlink(prefix + std::to_string(n)).string(),
                  sim.portPaths()[static_cast<std::size_t>(n - 1)]);

    HostPort first(prefix + "1", kControl);
    EXPECT_EQ(first.exchange(makeControlQuery("RPO"), 8), (Bytes{7, 1, 0, 'R', 'P', 'O', 0, 8}));
    HostPort second(prefix + "2", kLoader);  // its own scenario: waiting in its loader
    EXPECT_EQ(second.exchange(loader::check(), 3), ackBytes());
    EXPECT_EQ(second.exchange(loader::check(), 3), ackBytes());
    first.close();
    second.close();
    EXPECT_EQ(sim.stop(), 0);

    EXPECT_EQ(sim.summary(1)["mode"], "normal");
    EXPECT_EQ(sim.summary(1)["modelName"], "TVL-5500");
    EXPECT_EQ(sim.summary(1)["counts"]["frames"], 1);
    EXPECT_EQ(sim.summary(2)["mode"], "loader");
    EXPECT_EQ(sim.summary(2)["counts"]["frames"], 2);
    EXPECT_EQ(sim.summary(3)["counts"]["frames"], 0);
    EXPECT_EQ(sim.transcript(1).size(), 2u);  // the query and its answer
    EXPECT_EQ(sim.transcript(2).size(), 4u);
    EXPECT_TRUE(sim.transcript(3).empty());
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(std::filesystem::exists(
            std::filesystem::symlink_status(prefix + std::to_string(n))));  // removed on exit
}

TEST(SimFleet, TcpDisplaysListenOnConsecutivePortsFromTheBase) {
    // A free port to start from; the simulator then takes it and the ones after it.
    const auto base = static_cast<std::uint16_t>(unusedTcpPort());
    SimProcess sim({"--count", "3", "--tcp", std::to_string(base)});
    ASSERT_TRUE(sim.started()) << sim.startError();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(sim.portPaths()[static_cast<std::size_t>(n)],
                  "tcp://127.0.0.1:" + std::to_string(base + n));
}

TEST(SimFleet, ScenarioForADisplayThatIsNotThereIsRefused) {
    TempDir dir;
    auto loader = dir.write("loader.json", R"({"start": "loader"})");
    SimProcess sim({"--count", "2", "--scenario", "3=" + loader.string()});
    EXPECT_FALSE(sim.started());
    EXPECT_EQ(sim.stop(), 2);
}

TEST(SimFleet, NumberedFilesKeepASingleDisplaysNames) {
    EXPECT_EQ(numberedFile("/tmp/flash.bin", 1, 1), "/tmp/flash.bin");
    EXPECT_EQ(numberedFile("/tmp/flash.bin", 3, 8), "/tmp/flash3.bin");
    EXPECT_EQ(numberedFile("t", 2, 2), "t2");
    EXPECT_EQ(parseScenarioChoice("3=power_loss.json").display, 3);
    EXPECT_EQ(parseScenarioChoice("3=power_loss.json").file, "power_loss.json");
    EXPECT_FALSE(parseScenarioChoice("a=b.json").display);
    EXPECT_FALSE(parseScenarioChoice("scenario.json").display);
}

}  // namespace
}  // namespace tarvel::sim::test
