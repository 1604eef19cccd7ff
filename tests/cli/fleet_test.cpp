// tarvel-flash update on several displays at once, as a process against simulated
// displays (half on pseudo-terminals, half on TCP ports) served by real simulator processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/port_fixtures.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

// Compressed, but not so far that eight displays side by side miss their answers on a busy
// machine (or under ThreadSanitizer).
constexpr const char* kScale = "0.1";
const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";
const nlohmann::json kGoodDisplay{{"start", "off"}, {"modelName", "TVL-5500"}, {"eraseMs", 500}};

// What a display's flash holds after the sample: its data records from the lowest to the
// highest address, 0xFF in the gaps. Read here on its own, not with the tool's reader.
std::vector<std::uint8_t> sampleFlash() {
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::istringstream in(readWhole(kMainSample));
    std::uint32_t upper = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line[0] != ':') continue;
        auto byteAt = [&](std::size_t i) {
            return static_cast<std::uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16));
        };
        const std::size_t length = byteAt(0);
        const std::uint32_t address = std::uint32_t(byteAt(1)) << 8 | byteAt(2);
        if (byteAt(3) == 4) upper = (std::uint32_t(byteAt(4)) << 8 | byteAt(5)) << 16;
        if (byteAt(3) == 0)
            for (std::size_t i = 0; i < length; ++i)
                bytes[upper + address + static_cast<std::uint32_t>(i)] = byteAt(4 + i);
    }
    std::vector<std::uint8_t> flash(bytes.rbegin()->first - bytes.begin()->first + 1, 0xFF);
    for (auto [address, value] : bytes) flash[address - bytes.begin()->first] = value;
    return flash;
}

std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Displays from one simulator process, each with the good display's scenario unless it
// has its own (by number).
std::unique_ptr<SimProcess> startDisplays(const TempDir& dir, const std::string& name, int count,
                                          bool tcp, const std::map<int, nlohmann::json>& own = {}) {
    std::vector<std::string> args{"--count",      std::to_string(count),
                                  "--scenario",   dir.write(name + ".json", kGoodDisplay.dump()),
                                  "--time-scale", kScale};
    if (tcp) args.insert(args.end(), {"--tcp", "0"});
    for (const auto& [number, scenario] : own)
        args.push_back(
            "--scenario=" + std::to_string(number) + "=" +
            dir.write(name + std::to_string(number) + ".json", scenario.dump()).string());
    auto sim = std::make_unique<SimProcess>(args);
    EXPECT_TRUE(sim->started()) << sim->startError();
    return sim;
}

ToolRun updateOn(const std::vector<std::string>& ports, std::vector<std::string> extra) {
    std::vector<std::string> args{"update", kMainSample, "--time-scale", kScale};
    for (const std::string& port : ports) args.insert(args.end(), {"--port", port});
    args.insert(args.end(), extra.begin(), extra.end());
    return runTool(args);
}

// Eight displays, the seventh loses its power in the middle of the firmware download:
// the other seven hold the image, the run ends 8, and every display's JSON object and
// log line tell its own result.
TEST(Fleet, OneDisplayLosingPowerFailsAloneAndIsNamed) {
    TempDir dir;
    // Discovery hears 4 frames over TCP, the update 17 up to the erase: the loss comes
    // after the fifth of the nine firmware blocks.
    const nlohmann::json powerLoss = {{"start", "off"},
                                      {"modelName", "TVL-5500"},
                                      {"eraseMs", 500},
                                      {"powerLossAfterFrames", 26}};
    auto ptys = startDisplays(dir, "pty", 4, false);
    auto tcps = startDisplays(dir, "tcp", 4, true, {{3, powerLoss}});
    std::vector<std::string> ports = ptys->portPaths();
    ports.insert(ports.end(), tcps->portPaths().begin(), tcps->portPaths().end());
    const std::string lost = ports[6];
    const auto log = dir.path() / "updates.log";

    const auto traces = dir.path() / "traces";
    ToolRun run = updateOn(ports, {"--json", "--log", log.string(), "--trace", traces.string()});
    EXPECT_EQ(run.exitStatus, 8) << run.err;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(traces),
                            std::filesystem::directory_iterator()),
              8);  // one trace per port

    const auto objects = jsonLines(run.out);
    ASSERT_EQ(objects.size(), 9u) << run.out;
    for (std::size_t i = 0; i < 8; ++i) {
        const bool isLost = objects[i]["port"] == lost;
        EXPECT_EQ(objects[i]["success"], !isLost) << objects[i].dump();
        EXPECT_EQ(objects[i]["exitStatus"], isLost ? 5 : 0) << objects[i].dump();
    }
    const nlohmann::json& summary = objects.back();
    EXPECT_EQ(summary["type"], "summary");
    EXPECT_EQ(summary["succeeded"], 7);
    ASSERT_EQ(summary["failed"].size(), 1u);
    EXPECT_EQ(summary["failed"][0]["port"], lost);
    EXPECT_EQ(summary["exitStatus"], 8);

    const auto records = jsonLines(readWhole(log));
    ASSERT_EQ(records.size(), 8u);
    for (const auto& r : records) {
        EXPECT_EQ(r["outcome"], r["port"] == lost ? "failed" : "success") << r.dump();
        EXPECT_EQ(r["display"]["model"], "TVL-5500");
        EXPECT_EQ(r["image"]["file"], "TVL5500_V105.hex");
        EXPECT_EQ(r["image"]["sha256"].get<std::string>().size(), 64u);
        EXPECT_EQ(r["image"]["kind"], "MainFirmwareA");
        EXPECT_EQ(r["image"]["version"], "V1.05a");
        // The failed display's record says where it stands and what to do, as the JSON does.
        if (r["port"] == lost) {
            EXPECT_EQ(r["displayState"],
                      "the display's flash is erased and it waits in its loader");
            EXPECT_NE(r["advice"].get<std::string>().find("run the same update again"),
                      std::string::npos);
        }
    }

    ptys->stop();
    tcps->stop();
    const auto image = sampleFlash();
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(ptys->flashDump(n), image) << "pty display " << n;
        if (n != 3) {
            EXPECT_EQ(tcps->flashDump(n), image) << "tcp display " << n;
        }
    }
    EXPECT_NE(tcps->flashDump(3), image);
    EXPECT_EQ(tcps->summary(3)["mode"], "dead");
}

// A missing port, a display of another model, one that refuses every firmware block and
// one whose line goes away at the restart frame fail each with their own cause, while the
// good display is updated.
TEST(Fleet, MixedFailuresEachKeepTheirCause) {
    TempDir dir;
    const nlohmann::json otherModel = {{"start", "on"}, {"modelName", "OTHER-1"}};
    nlohmann::json refusing = kGoodDisplay;
    refusing["faults"] = {{{"frame", "firmware-block"}, {"action", "nak"}}};
    nlohmann::json unplugged = kGoodDisplay;
    unplugged["faults"] = {{{"frame", "restart"}, {"action", "hangup"}}};
    auto sims =
        startDisplays(dir, "mixed", 4, false, {{2, otherModel}, {3, refusing}, {4, unplugged}});
    const std::string missing = (dir.path() / "no-such-port").string();
    const auto& p = sims->portPaths();
    const auto portsFile =
        dir.write("ports", "# the venue's displays\n" + p[0] + "\n" + p[1] + "  # lobby\n\n" +
                               p[2] + "\n" + p[3] + "\n" + missing + "\n");

    ToolRun run = runTool(
        {"update", kMainSample, "--ports-file", portsFile.string(), "--time-scale", kScale});
    EXPECT_EQ(run.exitStatus, 8) << run.err;
    auto rowOf = [&](const std::string& port) {
        const std::string& out = run.out;
        const auto header = out.find("PORT ");
        const auto at = out.find("\n" + port + " ", header);
        return at == std::string::npos ? std::string{}
                                       : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    };
    EXPECT_NE(rowOf(p[0]).find(" ok "), std::string::npos) << run.out;
    EXPECT_NE(rowOf(p[1]).find("not compatible"), std::string::npos) << run.out;
    EXPECT_NE(rowOf(p[2]).find("FAILED"), std::string::npos) << run.out;
    // The same cause the single update prints.
    EXPECT_NE(rowOf(p[2]).find("Update AP error!!: firmware block 1 at address 0x"),
              std::string::npos)
        << run.out;
    EXPECT_NE(rowOf(p[2]).find(" refused 3 times (NAK)"), std::string::npos) << run.out;
    EXPECT_NE(rowOf(missing).find("No display found: " + missing + ": no such device"),
              std::string::npos)
        << run.out;
    // Piped, every line of a display's progress starts with its port.
    EXPECT_NE(run.out.find(p[2] + ": Download firmware code..."), std::string::npos);
    EXPECT_NE(rowOf(p[3]).find("Update AP error!!: the port vanished (" + p[3] +
                               " is gone: unplugged?) while sending the restart frame"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("1 of 5 displays updated, 4 failed"), std::string::npos);
    // Under each display that did not succeed: its state and the next step.
    EXPECT_NE(
        run.out.find(rowOf(p[1]) + "\n    Display: nothing was sent: the display is as it was\n"
                                   "    Next step: use the firmware made for OTHER-1"),
        std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(rowOf(p[2]) +
                           "\n    Display: the display's flash is erased and it waits in its "
                           "loader\n    Next step: run the same update again"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(rowOf(p[3]) +
                           "\n    Display: the display's flash holds the new firmware, written and "
                           "checked by CRC, but the line went down as the restart frame went "
                           "out: the display may still wait in its loader\n"),
              std::string::npos)
        << run.out;
    sims->stop();
    EXPECT_EQ(sims->flashDump(1), sampleFlash());
    EXPECT_EQ(sims->flashDump(4), sampleFlash());
    EXPECT_EQ(sims->summary(2)["counts"]["erases"], 0);  // refused before anything was sent
}

// When each display's frames were heard, by the simulator's clock.
std::pair<double, double> busyInterval(const std::vector<nlohmann::json>& transcript) {
    return {transcript.front()["t"].get<double>(), transcript.back()["t"].get<double>()};
}

TEST(Fleet, JobsBoundHowManyRunAtOnce) {
    TempDir dir;
    auto sims = startDisplays(dir, "jobs", 4, true);
    ToolRun run = updateOn(sims->portPaths(), {"--jobs", "2"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    sims->stop();
    std::vector<std::pair<double, double>> busy;
    for (int n = 1; n <= 4; ++n) busy.push_back(busyInterval(sims->transcript(n)));
    // At the start of each display's run, at most one other was busy. The margin covers
    // the displays' clocks starting a little apart and the last frames' recording.
    constexpr double kMarginMs = 100;
    for (const auto& [start, end] : busy) {
        const auto overlapping = std::count_if(busy.begin(), busy.end(), [&](const auto& other) {
            return other.first <= start + kMarginMs && start + kMarginMs < other.second;
        });
        EXPECT_LE(overlapping, 2) << "at " << start << " ms";
    }
    // ... and two did run side by side.
    std::sort(busy.begin(), busy.end());
    EXPECT_LT(busy[1].first, busy[0].second);
}

// -v in a fleet tells each display's frames as they happen, each line led by its port.
TEST(Fleet, VerboseTellsEachDisplaysFramesByPort) {
    TempDir dir;
    auto sims = startDisplays(dir, "verbose", 2, false);
    ToolRun run = updateOn(sims->portPaths(), {"-v"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    for (const std::string& port : sims->portPaths())
        for (const char* frame : {"sent URT=0 (8 bytes)", "sent firmware block"})
            EXPECT_NE(run.err.find(port + ":   " + frame), std::string::npos)
                << port << frame << run.err;
    EXPECT_EQ(updateOn(sims->portPaths(), {}).err.find("   sent "), std::string::npos)
        << "only when asked";
}

// One port keeps its single JSON object, and --log records it too.
TEST(Fleet, OnePortLogsItsUpdate) {
    TempDir dir;
    auto sim = startDisplays(dir, "one", 1, false);
    const auto log = dir.path() / "updates.log";
    ToolRun run = updateOn(sim->portPaths(), {"--json", "--log", log.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["success"], true);
    const auto records = jsonLines(readWhole(log));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["port"], sim->portPath());
    EXPECT_EQ(records[0]["outcome"], "success");
    // The image's digest as coreutils computes it.
    EXPECT_EQ(records[0]["image"]["sha256"],
              runProgram({"sha256sum", kMainSample}).out.substr(0, 64));
}

TEST(Fleet, UsageAndImageErrorsComeBeforeAnyPortOpens) {
    TempDir dir;
    auto sims = startDisplays(dir, "usage", 2, false);
    const auto bad = dir.write("bad.hex", ":10000000ZZ\r\n");
    EXPECT_EQ(updateOn({sims->portPaths()[0], "COM200"}, {}).exitStatus, 2);
    EXPECT_EQ(
        runTool({"update", kMainSample, "--ports-file", (dir.path() / "none").string()}).exitStatus,
        2);
    ToolRun badImage = runTool(
        {"update", bad.string(), "--port", sims->portPaths()[0], "--port", sims->portPaths()[1]});
    EXPECT_EQ(badImage.exitStatus, 1);
    EXPECT_NE(badImage.err.find("unusable image"), std::string::npos);
    sims->stop();
    for (int n = 1; n <= 2; ++n) EXPECT_EQ(sims->summary(n)["counts"]["frames"], 0);
}

TEST(Fleet, DiscoverOnSeveralPortsListsEveryDisplay) {
    TempDir dir;
    auto sims = startDisplays(dir, "discover", 3, false, {{2, {{"start", "loader"}}}});
    std::vector<std::string> args{"discover", "--json", "--time-scale", kScale};
    for (const auto& port : sims->portPaths()) args.insert(args.end(), {"--port", port});
    args.insert(args.end(), {"--port", (dir.path() / "absent").string()});
    ToolRun run = runTool(args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto found = nlohmann::json::parse(run.out);
    ASSERT_EQ(found["found"], 3) << run.out;
    std::map<std::string, nlohmann::json> byPort;
    for (const auto& d : found["displays"]) byPort[d["port"]] = d;
    EXPECT_EQ(byPort[sims->portPaths()[0]]["model"], "TVL-5500");
    EXPECT_EQ(byPort[sims->portPaths()[1]]["identity"], "no model name");  // in its loader
    EXPECT_EQ(byPort[sims->portPaths()[1]]["model"], nullptr);
    EXPECT_EQ(byPort[sims->portPaths()[2]]["powerCommandStyle"], "PON");
}

// With every COM number mapped (three to simulated displays, the others to no device),
// --all finds exactly the three, in discovery as in the update.
TEST(Fleet, AllFindsExactlyTheSimulatedDisplays) {
    TempDir dir;
    auto ptys = startDisplays(dir, "all-pty", 2, false);
    auto tcps = startDisplays(dir, "all-tcp", 1, true);
    const auto settings = portMapOnly(
        dir, {{3, ptys->portPaths()[0]}, {9, tcps->portPaths()[0]}, {30, ptys->portPaths()[1]}});

    ToolRun found = runTool(
        {"discover", "--all", "--settings", settings.string(), "--json", "--time-scale", kScale});
    EXPECT_EQ(found.exitStatus, 0) << found.err;
    const auto listed = nlohmann::json::parse(found.out);
    std::set<std::string> ports;
    for (const auto& d : listed["displays"]) ports.insert(d["port"]);
    EXPECT_EQ(ports, (std::set<std::string>{"COM3", "COM9", "COM30"})) << found.out;

    ToolRun run = runTool({"update", kMainSample, "--all", "--settings", settings.string(),
                           "--json", "--time-scale", kScale});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const auto objects = jsonLines(run.out);
    ASSERT_EQ(objects.size(), 4u) << run.out;
    EXPECT_EQ(objects.back()["succeeded"], 3);
    ptys->stop();
    tcps->stop();
    EXPECT_EQ(ptys->flashDump(1), sampleFlash());
    EXPECT_EQ(ptys->flashDump(2), sampleFlash());
    EXPECT_EQ(tcps->flashDump(1), sampleFlash());
}

// A port another program holds may have a display behind it: --all keeps it in the
// fleet, names its holder in the summary, the JSON and the log, and counts it as failed.
TEST(Fleet, AllListsAHeldPortWithItsHolder) {
    TempDir dir;
    auto sims = startDisplays(dir, "held", 2, false);
    const auto settings = portMapOnly(dir, {{3, sims->portPaths()[0]}, {4, sims->portPaths()[1]}});
    PortHolderProcess holder(sims->portPaths()[1]);
    const std::string held = "in use by sleep (pid " + std::to_string(holder.pid()) + ")";
    const auto log = dir.path() / "updates.log";
    ToolRun run = runTool({"update", kMainSample, "--all", "--settings", settings.string(),
                           "--json", "--log", log.string(), "--time-scale", kScale});
    EXPECT_EQ(run.exitStatus, 8) << run.err;
    EXPECT_NE(run.err.find(held), std::string::npos) << run.err;
    const auto objects = jsonLines(run.out);
    ASSERT_EQ(objects.size(), 3u) << run.out;
    const nlohmann::json& summary = objects.back();
    EXPECT_EQ(summary["succeeded"], 1);
    ASSERT_EQ(summary["failed"].size(), 1u) << summary.dump();
    EXPECT_EQ(summary["failed"][0]["port"], "COM4");
    EXPECT_NE(summary["failed"][0]["message"].get<std::string>().find(held), std::string::npos)
        << summary.dump();
    const auto records = jsonLines(readWhole(log));
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r["exitStatus"], r["port"] == "COM4" ? 9 : 0) << r.dump();
    }
    sims->stop();
    EXPECT_EQ(sims->summary(2)["counts"]["frames"], 0);
}

// One device under two names (a path and its COM number, or a path and a link to it)
// would be opened twice at once: refused before anything opens, naming both.
TEST(Fleet, DeviceNamedTwiceIsRefusedNamingTheOtherName) {
    TempDir dir;
    auto sims = startDisplays(dir, "twice", 1, false);
    const std::string device = sims->portPaths()[0];
    const auto settings = portMapOnly(dir, {{5, device}});
    const auto link = dir.path() / "display-link";
    std::filesystem::create_symlink(device, link);
    struct Case {
        std::vector<std::string> ports;
        std::string says;
    };
    for (const Case& c :
         {Case{{"COM5", device}, device + " is the same device as COM5 (" + device + ")"},
          Case{{device, link.string()}, link.string() + " is the same device as " + device}}) {
        ToolRun run = updateOn(c.ports, {"--settings", settings.string()});
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    sims->stop();
    EXPECT_EQ(sims->summary(1)["counts"]["frames"], 0);
}

// Port names that differ only in '/' or ':' get traces of their own, each whole.
TEST(Fleet, TraceFolderHasOneWholeFilePerPortName) {
    TempDir dir;
    auto sims = startDisplays(dir, "traces", 2, false);
    std::filesystem::create_directories(dir.path() / "a");
    const auto colon = dir.path() / "a:b";
    const auto slash = dir.path() / "a" / "b";
    std::filesystem::create_symlink(sims->portPaths()[0], colon);
    std::filesystem::create_symlink(sims->portPaths()[1], slash);
    const auto traces = dir.path() / "traces";
    ToolRun run = updateOn({colon.string(), slash.string()}, {"--trace", traces.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("--trace " + traces.string() + " is a folder: one trace per port"),
              std::string::npos)
        << run.out;
    std::map<std::string, std::string> byName;
    for (const auto& entry : std::filesystem::directory_iterator(traces))
        byName[entry.path().filename().string()] = readWhole(entry.path());
    ASSERT_EQ(byName.size(), 2u);
    for (const auto& [name, text] : byName) {
        const bool isColon = name.find("%3A") != std::string::npos;
        const std::string own = (isColon ? colon : slash).string() + " open";
        const std::string other = (isColon ? slash : colon).string() + " open";
        EXPECT_NE(text.find(own), std::string::npos) << name << ": " << text.substr(0, 200);
        EXPECT_EQ(text.find(other), std::string::npos) << name;
    }

    // A file where the folder should be is refused before any port opens.
    const auto file = dir.write("traces.txt", "keep");
    ToolRun refused = updateOn({colon.string(), slash.string()}, {"--trace", file.string()});
    EXPECT_EQ(refused.exitStatus, 2) << refused.err;
    EXPECT_NE(refused.err.find("with several displays --trace names a folder"), std::string::npos)
        << refused.err;
    EXPECT_EQ(readWhole(file), "keep");
}

// When no port has a display, each port searched says why: a silent line, a refused
// address; on stderr and in the JSON, in the update as in discovery.
TEST(Fleet, NoDisplayAnywhereSaysWhyForEachPort) {
    TempDir dir;
    auto silent = startDisplays(dir, "dead", 1, false, {{1, {{"powerLossAfterFrames", 0}}}});
    const std::string silentPort = "COM4 (" + silent->portPaths()[0] + ")";
    const std::string refusedPort = "tcp://127.0.0.1:" + std::to_string(unusedTcpPort());
    const auto settings = portMapOnly(dir, {{4, silent->portPaths()[0]}, {7, refusedPort}});
    for (const std::string command : {"update", "discover"}) {
        std::vector<std::string> args{command};
        if (command == "update") args.push_back(kMainSample);
        args.insert(args.end(),
                    {"--all", "--settings", settings.string(), "--json", "--time-scale", kScale});
        ToolRun run = runTool(args);
        EXPECT_EQ(run.exitStatus, 3) << command << run.err;
        EXPECT_NE(run.err.find("No display found\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("  " + silentPort + ": no answer to the power query\n"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("  COM7 (" + refusedPort + "): connection refused\n"),
                  std::string::npos)
            << run.err;
        // The update prints its summary line; discovery its one line.
        const auto summary = nlohmann::json::parse(run.out);
        EXPECT_EQ(summary["type"], command == "update" ? "summary" : "discover");
        std::map<std::string, std::string> reasons;
        for (const auto& port : summary["ports"]) reasons[port["port"]] = port["reason"];
        EXPECT_EQ(reasons,
                  (std::map<std::string, std::string>{{"COM4", "no answer to the power query"},
                                                      {"COM7", "connection refused"}}))
            << run.out;
        EXPECT_EQ(summary["exitStatus"], 3);
    }
}

// Named ports without a display say why even when the others had one.
TEST(Fleet, DiscoverOnNamedPortsSaysWhyOneHadNoDisplay) {
    TempDir dir;
    auto sims = startDisplays(dir, "named", 1, false);
    const std::string refused = "tcp://127.0.0.1:" + std::to_string(unusedTcpPort());
    ToolRun run = runTool({"discover", "--port", sims->portPaths()[0], "--port", refused, "--json",
                           "--time-scale", kScale});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("  " + refused + ": connection refused\n"), std::string::npos)
        << run.err;
    const auto listed = nlohmann::json::parse(run.out);
    EXPECT_EQ(listed["found"], 1);
    ASSERT_EQ(listed["ports"].size(), 2u) << run.out;
    EXPECT_EQ(listed["ports"][1]["outcome"], "absent");
}

}  // namespace
}  // namespace tarvel::test
