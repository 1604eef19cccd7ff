// docs/fleet/update.yml run by ansible-playbook with a local connection: two "sites" on
// this machine, each with its own simulated displays, their results collected here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/sanitizers.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";
const std::string kPlaybook = TARVEL_SOURCE_DIR "/docs/fleet/update.yml";
// Five displays, three tools and ansible's own processes share the machine; under
// ThreadSanitizer on two cores a loader's answer took longer than the compressed 100 ms.
const std::string kScale = kThreadSanitizer || kAddressSanitizer ? "0.25" : "0.05";

bool hasAnsible() {
    return std::system("command -v ansible-playbook >/dev/null 2>&1") == 0;
}

nlohmann::json site(const std::filesystem::path& dir, const std::vector<std::string>& ports) {
    return {{"ansible_connection", "local"},
            {"ansible_python_interpreter", "/usr/bin/python3"},
            {"remote_dir", dir.string()},
            {"display_ports", ports}};
}

TEST(FleetAnsible, PlaybookUpdatesEverySiteAndCollectsTheResults) {
    if (!hasAnsible()) GTEST_SKIP() << "ansible-playbook is not installed (scripts/install-deps)";
    TempDir dir;
    const nlohmann::json good{{"start", "on"}, {"modelName", "TVL-5500"}, {"eraseMs", 500}};
    SimProcess siteA({"--count", "2", "--time-scale", kScale, "--scenario",
                      dir.write("good.json", good.dump()).string()});
    SimProcess siteB(
        {"--count", "2", "--tcp", "0", "--time-scale", kScale, "--scenario",
         dir.write("good.json", good.dump()).string(), "--scenario",
         "2=" + dir.write("other.json", R"({"start": "on", "modelName": "OTHER-1"})").string()});
    // A site with one display: its one JSON line comes back as the others' do.
    SimProcess siteC(
        {"--time-scale", kScale, "--scenario", dir.write("good.json", good.dump()).string()});
    ASSERT_TRUE(siteA.started()) << siteA.startError();
    ASSERT_TRUE(siteB.started()) << siteB.startError();
    ASSERT_TRUE(siteC.started()) << siteC.startError();
    const nlohmann::json inventory{
        {"display_sites",
         {{"hosts",
           {{"site-a", site(dir.path() / "site-a", siteA.portPaths())},
            {"site-b", site(dir.path() / "site-b", siteB.portPaths())},
            {"site-c", site(dir.path() / "site-c", siteC.portPaths())}}}}}};
    const auto inventoryFile = dir.write("inventory.json", inventory.dump(2));
    const auto results = dir.path() / "results";
    std::filesystem::create_directories(results);
    const nlohmann::json extra{{"firmware", kMainSample},
                               {"tarvel_flash", toolExecutable()},
                               {"results_dir", results.string()},
                               {"tarvel_extra_args", {"--time-scale", kScale}}};
    // Ansible keeps its own files in the test's folder, not in the user's home.
    setenv("ANSIBLE_HOME", (dir.path() / "ansible").c_str(), 1);
    setenv("ANSIBLE_LOCAL_TEMP", (dir.path() / "ansible-tmp").c_str(), 1);
    setenv("ANSIBLE_NOCOLOR", "1", 1);

    ToolRun run = runProgram(
        {"ansible-playbook", "-i", inventoryFile.string(), kPlaybook, "-e", extra.dump()});
    EXPECT_EQ(run.exitStatus, 2) << run.out << run.err;  // site-b has a failed display
    EXPECT_NE(run.out.find("site-a                     : ok=4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("site-b                     : ok=3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("site-c                     : ok=4"), std::string::npos) << run.out;

    const auto a = nlohmann::json::parse(readWhole(results / "site-a.json"));
    ASSERT_EQ(a.size(), 3u) << a.dump(2);
    EXPECT_EQ(a[0]["success"], true);
    EXPECT_EQ(a[1]["success"], true);
    EXPECT_EQ(a[2]["succeeded"], 2);
    const auto b = nlohmann::json::parse(readWhole(results / "site-b.json"));
    ASSERT_EQ(b.size(), 3u) << b.dump(2);
    EXPECT_EQ(b[2]["succeeded"], 1);
    ASSERT_EQ(b[2]["failed"].size(), 1u);
    EXPECT_EQ(b[2]["failed"][0]["port"], siteB.portPaths()[1]);
    EXPECT_NE(b[2]["failed"][0]["message"].get<std::string>().find("not compatible"),
              std::string::npos);
    const auto c = nlohmann::json::parse(readWhole(results / "site-c.json"));
    ASSERT_EQ(c.size(), 1u) << c.dump(2);
    EXPECT_EQ(c[0]["type"], "display");
    EXPECT_EQ(c[0]["success"], true);
    EXPECT_EQ(c[0]["port"], siteC.portPath());
    // Each site keeps its own log: one line per display.
    for (const auto& [name, count] : {std::pair{"site-a", 2}, {"site-b", 2}, {"site-c", 1}}) {
        const std::string log = readWhole(dir.path() / name / "updates.log");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), count) << name << ": " << log;
    }
}

}  // namespace
}  // namespace tarvel::test
