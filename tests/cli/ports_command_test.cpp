// tarvel-flash ports: every COMn that reaches something, what it is, and whether the
// search may use it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/support/port_fixtures.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

TEST(PortsCommand, ListsTheMappedPortsWithKindAndHolder) {
    TempDir dir;
    TempDir root;
    PtyPair pty;  // this test holds both ends: the pty's other end, no holder
    PortHolderProcess holder(pty.slavePath());
    const auto settings = dir.write(
        "ports.ini", "[Ports]\nCOM40=" + pty.slavePath() + "\nCOM41=tcp://127.0.0.1:5000\n");
    const std::vector<std::string> common{"--settings", settings.string(), "--system-root",
                                          root.path().string()};

    std::vector<std::string> table{"ports"};
    table.insert(table.end(), common.begin(), common.end());
    const ToolRun human = runTool(table);
    ASSERT_EQ(human.exitStatus, 0) << human.err;
    EXPECT_NE(human.out.find("COM40  " + pty.slavePath()), std::string::npos) << human.out;
    EXPECT_NE(human.out.find("pseudo-terminal (port map)  [in use by "), std::string::npos)
        << human.out;
    EXPECT_NE(human.out.find("in use by sleep (pid " + std::to_string(holder.pid()) + ")]"),
              std::string::npos);
    EXPECT_NE(human.out.find("COM41  tcp://127.0.0.1:5000"), std::string::npos) << human.out;

    std::vector<std::string> asJson{"ports", "--json"};
    asJson.insert(asJson.end(), common.begin(), common.end());
    const ToolRun run = runTool(asJson);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto list = nlohmann::json::parse(run.out);
    EXPECT_EQ(list["type"], "ports");
    bool sawPty = false;
    for (const auto& port : list["ports"]) {
        if (port["port"] != "COM40") continue;
        sawPty = true;
        EXPECT_EQ(port["device"], pty.slavePath());
        EXPECT_EQ(port["deviceKind"], "pseudo-terminal");
        EXPECT_EQ(port["state"], "busy");
        EXPECT_EQ(port["holder"]["pid"], holder.pid());
        EXPECT_TRUE(port["fromPortMap"].get<bool>());
    }
    EXPECT_TRUE(sawPty) << run.out;
}

TEST(PortsCommand, UnreadableSettingsFileIsAUsageError) {
    const ToolRun run = runTool({"ports", "--settings", "/nonexistent/ports.ini"});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("tarvel-flash ports: "), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tarvel::test
