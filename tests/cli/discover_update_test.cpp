// tarvel-flash discover and update as processes against the simulated display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "link/power_on.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_display_fixture.h"
#include "tests/support/tool_process.h"
#include "tests/support/wake_latency.h"

namespace tarvel::test {
namespace {

constexpr const char* kScale = "0.05";
const std::string kSamples = TARVEL_SOURCE_DIR "/resources/samples/";
const std::string kMainSample = kSamples + "TVL5500_V105.hex";  // model TVL-5500

// Updates print their result as JSON here.
class ToolAgainstDisplay : public ToolWithDisplay {
  protected:
    ToolRun update(const std::string& file, std::vector<std::string> extra = {}) {
        extra.push_back("--json");
        return ToolWithDisplay::update(file, std::move(extra));
    }
};

TEST_F(ToolAgainstDisplay, UpdateWritesTheImageAndSwitchesTheDisplayOn) {
    startDisplay({{"start", "off"}, {"modelName", "TVL-5500 LX"}, {"eraseMs", 500}});
    const auto trace = dir.path() / "trace.txt";
    ToolRun run = update(kMainSample, {"--trace", trace.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    auto result = nlohmann::json::parse(run.out);
    EXPECT_EQ(result["result"], 532495);
    EXPECT_EQ(result["success"], true);
    EXPECT_EQ(result["display"]["model"], "TVL-5500 LX");
    EXPECT_NE(run.err.find("Download firmware code..."), std::string::npos);
    EXPECT_NE(run.err.find("Complete firmware download, please wait..."), std::string::npos);
    const std::string traceText = readWhole(trace);
    EXPECT_NE(traceText.find("write 07 01 02 55 52 54 00 08"), std::string::npos);  // URT
    EXPECT_GT(displaySummary()["counts"]["firmwareBlocks"].get<unsigned>(), 0u);
    // After the restart frame, the results page's POW set 1 and PON.
    const auto restart = traceText.find("write 04 20 01 DB");
    ASSERT_NE(restart, std::string::npos);
    const auto pow = traceText.find("write 07 01 02 50 4F 57 01 08", restart);
    ASSERT_NE(pow, std::string::npos);
    EXPECT_NE(traceText.find("write 07 01 01 50 4F 4E 08", pow), std::string::npos);
}

TEST_F(ToolAgainstDisplay, IncompatibleDisplayIsRefusedUnlessIgnored) {
    startDisplay({{"start", "on"}, {"modelName", "OTHER-1"}, {"eraseMs", 500}});
    ToolRun refused = update(kMainSample);
    EXPECT_EQ(refused.exitStatus, 4) << refused.err;
    EXPECT_NE(refused.err.find("not compatible"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(refused.out)["exitStatus"], 4);

    ToolRun forced = update(kMainSample, {"--ignore-model"});
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_EQ(displaySummary()["frameCounts"]["URT=0"].get<unsigned>(), 1u);
}

TEST_F(ToolAgainstDisplay, UnusableImageTouchesNoPort) {
    startDisplay({{"start", "on"}});
    const auto bad = dir.write("bad.hex", ":10000000ZZ\r\n");
    ToolRun run = update(bad.string());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("unusable image"), std::string::npos);
    EXPECT_EQ(framesReceived(), 0u);
}

// The --log line names the bytes that were checked and sent, not what the file holds once
// the update has ended: here it is replaced as soon as the first frame is written.
TEST_F(ToolAgainstDisplay, LogNamesTheCheckedImageWhenTheFileIsReplacedMeanwhile) {
    startDisplay({{"start", "on"}, {"modelName", "TVL-5500 LX"}, {"eraseMs", 1000}});
    const auto image = dir.write("image.hex", readWhole(kMainSample));
    const std::string checked = runProgram({"sha256sum", image.string()}).out.substr(0, 64);
    const auto trace = dir.path() / "trace.txt";
    const auto log = dir.path() / "updates.log";
    ToolRun run;
    std::thread tool([&] {
        run = update(image.string(), {"--trace", trace.string(), "--log", log.string()});
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readWhole(trace).find("write") == std::string::npos &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    dir.write("image.hex", ":00000001FF\r\n");
    tool.join();
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto record = nlohmann::json::parse(readWhole(log));
    EXPECT_EQ(record["image"]["sha256"], checked);
    EXPECT_NE(record["image"]["sha256"],
              runProgram({"sha256sum", image.string()}).out.substr(0, 64));
}

// The record names the device that was opened: a COM port of the settings' port map is
// the device the map gives it, not the machine's default for that number.
TEST_F(ToolAgainstDisplay, LogNamesTheDeviceOfThePortMap) {
    startDisplay({{"start", "on"}, {"modelName", "TVL-5500 LX"}, {"eraseMs", 500}});
    const auto settings = com5Settings();
    const auto log = dir.path() / "updates.log";
    ToolRun run = runTool({"update", kMainSample, "--port", "COM5", "--settings", settings.string(),
                           "--log", log.string(), "--time-scale", kScale});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto record = nlohmann::json::parse(readWhole(log));
    EXPECT_EQ(record["port"], "COM5");
    EXPECT_EQ(record["device"], sim->portPath());
}

// Two displays stamped from one EDID file with different serials get records that say
// which serial, year and week each got, and the digest of the bytes each was sent.
TEST_F(ToolAgainstDisplay, EdidRecordNamesWhatWasStamped) {
    startDisplay({{"start", "on"}, {"modelName", "TVL-5500"}});
    const auto log = dir.path() / "updates.jsonl";
    for (const char* serial : {"SN0001", "SN0002"})
        ASSERT_EQ(update(kSamples + "TVL5500_VGA.ddc", {"--serial", serial, "--year-index", "3",
                                                        "--week", "45", "--log", log.string()})
                      .exitStatus,
                  0);
    std::vector<nlohmann::json> records;
    std::istringstream lines(readWhole(log));
    for (std::string line; std::getline(lines, line);)
        records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& edid = records[i]["edid"];
        EXPECT_EQ(edid["serial"], i == 0 ? "SN0001" : "SN0002");
        EXPECT_EQ(edid["year"], 2013);
        EXPECT_EQ(edid["week"], 45);
        EXPECT_EQ(edid["bytes"], 256);
    }
    EXPECT_NE(records[0]["edid"]["sha256"], records[1]["edid"]["sha256"]);
    EXPECT_EQ(records[0]["image"]["sha256"], records[1]["image"]["sha256"]);
    // The digest is of the bytes the display received.
    sim->stop();
    const auto plan =
        nlohmann::json::parse(runTool({"plan", kSamples + "TVL5500_VGA.ddc", "--serial", "SN0002",
                                       "--year-index", "3", "--week", "45", "--json"})
                                  .out);
    EXPECT_EQ(plan["edid"]["sha256"], records[1]["edid"]["sha256"]);
}

TEST_F(ToolAgainstDisplay, DiscoverReportsTheDisplay) {
    startDisplay({{"start", "on"}, {"modelName", "XY-100"}});
    ToolRun run =
        runTool({"discover", "--port", sim->portPath(), "--time-scale", kScale, "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    auto found = nlohmann::json::parse(run.out);
    EXPECT_EQ(found["found"], 1);
    ASSERT_EQ(found["displays"].size(), 1u) << run.out;
    EXPECT_EQ(found["displays"][0]["model"], "XY-100");
    EXPECT_EQ(found["displays"][0]["port"], sim->portPath());
    EXPECT_EQ(found["displays"][0]["displayState"], "already on");
}

// After a successful update the display gets the power-on frames with the wizard's
// spacing, whichever sequence ran: a second of result text and a second of results page
// after the update's last frame (for the MCU board after its flash write too), then half a
// second between "POW" and "PON"; then only the power query. On the tool's side (its
// trace) the bounds are the compressed times themselves, since no wait may end early; on
// the display's side they allow for the simulator's own lateness in reading a frame: a few
// milliseconds on a quiet machine, and as much as a thread was woken late during the run on
// a busy one.
struct SpacingCase {
    const char* name;
    std::string file;
    std::string lastFrame;    // the update's last frame from the host
    double waitsAfterLastMs;  // what the display makes the host wait for after it
};

constexpr double kSimulatorReadLatencyMs = 10;  // real milliseconds, on a quiet machine

// What the host sent after its last frame of the given name, byte by byte, each with the
// time the display heard it: a display still in its loader after an EDID update reads the
// power-on frames as broken loader frames, cut elsewhere.
struct HostBytesAfter {
    double lastFrameMs = -1;  // -1: no such frame
    std::vector<std::pair<std::uint8_t, double>> bytes;
};

HostBytesAfter hostBytesAfter(const std::vector<nlohmann::json>& line, const std::string& name) {
    HostBytesAfter after;
    for (const nlohmann::json& entry : line) {
        if (entry["dir"] != "rx") continue;
        if (entry["frame"] == name) {
            after = {entry["t"].get<double>(), {}};
            continue;
        }
        std::istringstream hex(entry["hex"].get<std::string>());
        for (unsigned byte = 0; hex >> std::hex >> byte;)
            after.bytes.emplace_back(static_cast<std::uint8_t>(byte), entry["t"].get<double>());
    }
    return after;
}

// The tool's trace: when it closed the update's port, and when it wrote the two frames.
struct ToolSideTimes {
    double updateClosedMs = -1, powMs = -1, ponMs = -1;
};

ToolSideTimes toolSideTimes(const std::string& trace) {
    ToolSideTimes times;
    std::istringstream lines(trace);
    double lastCloseMs = -1;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double ms = 0;
        std::string port, event;
        if (!(fields >> ms >> port >> event)) continue;
        if (event == "close" && times.powMs < 0) lastCloseMs = ms;
        if (line.ends_with("write 07 01 02 50 4F 57 01 08")) {
            times.powMs = ms;
            times.updateClosedMs = lastCloseMs;
        }
        if (line.ends_with("write 07 01 01 50 4F 4E 08")) times.ponMs = ms;
    }
    return times;
}

class PowerOnSpacing : public ToolAgainstDisplay,
                       public ::testing::WithParamInterface<SpacingCase> {};

TEST_P(PowerOnSpacing, FramesComeAsTheWizardSpacesThem) {
    const SpacingCase& c = GetParam();
    const auto mcu = dir.write("mcu.hex", mcuHex(0x05));
    const auto trace = dir.path() / "trace.txt";
    // Over TCP the display hears a host's first frame at once; on a pseudo-terminal it looks
    // for a newly opened port only every few milliseconds.
    sim = std::make_unique<SimProcess>(std::vector<std::string>{
        "--tcp", "0", "--model", "TVL-5500", "--any-speed", "--time-scale", kScale});
    ASSERT_TRUE(sim->started()) << sim->startError();
    WakeLatencyProbe wakeLatency;
    ToolRun run = update(c.file.empty() ? mcu.string() : c.file, {"--trace", trace.string()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    const std::vector<std::uint8_t> powerOn{0x07, 0x01, 0x02, 0x50, 0x4F, 0x57, 0x01, 0x08,
                                            0x07, 0x01, 0x01, 0x50, 0x4F, 0x4E, 0x08};
    // On a busy machine the display may still be reading what the tool wrote last.
    HostBytesAfter after;
    for (int tries = 0; tries < 500 && after.bytes.size() < powerOn.size(); ++tries) {
        if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        after = hostBytesAfter(sim->transcript(), c.lastFrame);
    }
    sim->stop();
    const double readLatencyMs = kSimulatorReadLatencyMs + wakeLatency.stop();
    ASSERT_GE(after.lastFrameMs, 0.0);
    // The two power-on frames, then only the questions whether the display came on: "RPO",
    // and "POW" when "RPO" got no answer.
    const std::vector<std::uint8_t> questions{0x07, 0x01, 0x01, 0x52, 0x50, 0x4F, 0x08,
                                              0x07, 0x01, 0x01, 0x50, 0x4F, 0x57, 0x08};
    ASSERT_GE(after.bytes.size(), powerOn.size());
    ASSERT_LE(after.bytes.size(), powerOn.size() + questions.size());
    for (std::size_t i = 0; i < powerOn.size(); ++i) ASSERT_EQ(after.bytes[i].first, powerOn[i]);
    for (std::size_t i = powerOn.size(); i < after.bytes.size(); ++i)
        ASSERT_EQ(after.bytes[i].first, questions[i - powerOn.size()]) << i;

    const double scale = std::stod(kScale);
    const double spacing = double((kResultShownFor + kPowerOnDelay).count()) * scale;
    const double pause = double(kPowerOnFramePause.count()) * scale;
    const ToolSideTimes tool = toolSideTimes(readWhole(trace));
    ASSERT_GE(tool.updateClosedMs, 0.0);
    ASSERT_GT(tool.ponMs, tool.powMs);
    EXPECT_GE(tool.powMs - tool.updateClosedMs, spacing);
    EXPECT_GE(tool.ponMs - tool.powMs, pause);

    const double toPow = after.bytes.front().second - after.lastFrameMs;
    const double toPon = after.bytes[8].second - after.bytes.front().second;
    std::printf(
        "%s: display heard the last frame to POW %.3f ms, POW to PON %.3f ms; the "
        "tool wrote POW %.3f ms after closing the update's port, PON %.3f ms later "
        "(times %.2f; the display may read %.3f ms late)\n",
        c.name, toPow, toPon, tool.powMs - tool.updateClosedMs, tool.ponMs - tool.powMs, scale,
        readLatencyMs);
    EXPECT_GE(toPow, (c.waitsAfterLastMs * scale) + spacing - readLatencyMs);
    EXPECT_GE(toPon, pause - readLatencyMs);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, PowerOnSpacing,
    ::testing::Values(SpacingCase{"MainFirmware", kMainSample, "restart", 0},
                      SpacingCase{"SubMicro", kSamples + "TQR_V012.hex", "finish-sub-micro", 0},
                      // The display acknowledges the flash write once it has written (1000
                      // ms), and the host reads the answer's tail 500 ms after its start.
                      SpacingCase{"McuBoard", "", "write-flash", 1500},
                      SpacingCase{"Edid", kSamples + "TVL5500_VGA.ddc", "vga-edid-block", 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExitCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitStatus;
};

class ToolExitStatus : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ToolExitStatus, EachOutcomeHasItsStatus) {
    ToolRun run = runTool(GetParam().arguments);
    EXPECT_EQ(run.exitStatus, GetParam().exitStatus) << run.out << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ToolExitStatus,
    ::testing::Values(
        ExitCase{
            "NoDisplay", {"discover", "--port", "/nonexistent/tty", "--time-scale", kScale}, 3},
        ExitCase{"UpdateNoDisplay",
                 {"update", kMainSample, "--port", "/nonexistent/tty", "--time-scale", kScale},
                 3},
        ExitCase{"PortOutOfRange", {"discover", "--port", "COM200"}, 2},
        ExitCase{"MissingFile", {"update"}, 2},
        ExitCase{"MissingImage", {"update", "/nonexistent/image.hex"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Run as an unprivileged user, a port owned by root says why it cannot be used; the way
// to get access only when no display was found elsewhere.
struct PermissionCase {
    const char* name;
    std::vector<std::string> command;  // the port options come from a port map
    bool displayElsewhere;
    int exitStatus;
    bool advice;
};

class ToolPermissions : public ::testing::TestWithParam<PermissionCase> {};

constexpr gid_t kUucpGroup = 10;  // Debian's uucp

TEST_P(ToolPermissions, DeniedPortNamesTheDevicesGroupOnlyWhenNothingWasFound) {
    const PermissionCase& c = GetParam();
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    // The device's own group grants it, as udev gives serial devices to dialout or uucp.
    const auto locked = dir.write("ttyLocked", "");
    ASSERT_EQ(::chown(locked.c_str(), 0, kUucpGroup), 0);
    std::filesystem::permissions(
        locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read | std::filesystem::perms::group_write);
    std::map<int, std::string> ports{{2, locked.string()}};
    std::unique_ptr<SimProcess> sim;
    if (c.displayElsewhere) {
        sim = std::make_unique<SimProcess>(std::vector<std::string>{"--time-scale", kScale});
        ASSERT_TRUE(sim->started()) << sim->startError();
        std::filesystem::permissions(sim->portPath(), std::filesystem::perms::all);
        ports[5] = sim->portPath();
    }
    const auto settings = portMapOnly(dir, ports);
    std::vector<std::string> command{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                     "--clear-groups", toolExecutable()};
    command.insert(command.end(), c.command.begin(), c.command.end());
    command.insert(command.end(), {"--settings", settings.string(), "--time-scale", kScale});
    ToolRun run = runProgram(command);
    if (run.exitStatus != c.exitStatus && run.err.find("setpriv") != std::string::npos)
        GTEST_SKIP() << "cannot change user here: " << run.err;
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
    EXPECT_NE(run.err.find("COM2 (" + locked.string() + ")"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Add yourself to the uucp group:\n    sudo usermod -aG uucp $USER") !=
                  std::string::npos,
              c.advice)
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Searches, ToolPermissions,
    ::testing::Values(
        PermissionCase{"NamedPortAlone", {"discover", "--port", "COM2"}, false, 7, true},
        PermissionCase{"SearchFindsNothing", {"discover"}, false, 7, true},
        PermissionCase{"SearchFindsADisplayElsewhere", {"discover"}, true, 0, false},
        PermissionCase{"EveryPortFindsNothing", {"discover", "--all"}, false, 7, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvel::test
