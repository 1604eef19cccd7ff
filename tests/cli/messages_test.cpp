// What tarvel-flash tells a technician, run as a process against the simulated display
// and against real missing, refused and silent ports: why an update failed, what state
// the display is in and what to do; why each port was not the display; usage errors
// before anything opens; the last line of a successful run.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <tuple>

#include "tests/support/image_fixtures.h"
#include "tests/support/port_fixtures.h"
#include "tests/support/sanitizers.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_display_fixture.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

constexpr const char* kScale = "0.05";
const std::string kSamples = TARVEL_SOURCE_DIR "/resources/samples/";
const std::string kMainSample = kSamples + "TVL5500_V105.hex";  // model TVL-5500

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// ---- Usage errors: a port that can be no port is refused before anything opens.

struct UsageCase {
    const char* name;
    std::string port;
    std::string message;
};

class PortUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(PortUsageError, ExitsTwoWithTheReasonBeforeAnythingOpens) {
    const UsageCase& c = GetParam();
    for (const std::string command : {"discover", "update"}) {
        std::vector<std::string> args{command};
        if (command == "update") args.push_back(kMainSample);
        args.insert(args.end(), {"--port", c.port, "--time-scale", kScale});
        ToolRun run = runTool(args);
        EXPECT_EQ(run.exitStatus, 2) << command << ": " << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << command << ": " << run.err;
        EXPECT_FALSE(contains(run.out, "Looking for Display")) << command;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortUsageError,
    ::testing::Values(UsageCase{"NoPort", "tcp://display-07", "not a tcp://HOST:PORT address"},
                      UsageCase{"PortZero", "tcp://display-07:0", "not a tcp://HOST:PORT address"},
                      UsageCase{"PortTooHigh", "tcp://display-07:70000",
                                "not a tcp://HOST:PORT address"},
                      UsageCase{"Com0", "COM0", "port COM0 is outside COM1..COM127"},
                      UsageCase{"Com128", "com128", "port com128 is outside COM1..COM127"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Discovery: per port, why it was not the display.

struct ProbeCase {
    const char* name;
    std::function<std::string(TempDir&)> port;  // the --port text
    std::string line;                           // what stderr says of it, port first
    std::string outcome;                        // the JSON list's outcome
};

// A display without power: its port is there, nothing answers on it.
std::string deadDisplay(TempDir& dir) {
    static std::unique_ptr<SimProcess> sim;
    sim = std::make_unique<SimProcess>(std::vector<std::string>{
        "--scenario", SimProcess::writeScenario(dir, {{"powerLossAfterFrames", 0}}).string()});
    return sim->portPath();
}

// A TCP server of socat's that is no display: it closes what it accepts, echoes, or is a
// device server in telnet mode, which greets with WILL ECHO, WILL SUPPRESS-GO-AHEAD and
// then passes the line on.
std::function<std::string(TempDir&)> socatServer(std::function<std::string(TempDir&)> behaviour) {
    return [behaviour](TempDir& dir) {
        static std::unique_ptr<BackgroundProgram> server;
        const int port = unusedTcpPort();
        server = std::make_unique<BackgroundProgram>(std::vector<std::string>{
            "socat", "-t0", "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
            behaviour(dir)});
        BackgroundProgram::waitForListener(port);
        return "tcp://127.0.0.1:" + std::to_string(port);
    };
}
std::string closes(TempDir&) {
    return "EXEC:true";
}
std::string echoes(TempDir&) {
    return "PIPE";
}
std::string speaksTelnet(TempDir& dir) {
    const auto greeting = dir.write("greeting", std::string("\xFF\xFB\x01\xFF\xFB\x03"));
    return "SYSTEM:cat " + greeting.string() + " -";
}

class DiscoveryReason : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(DiscoveryReason, EachPortSaysWhyItWasNotTheDisplay) {
    const ProbeCase& c = GetParam();
    TempDir dir;
    const std::string port = c.port(dir);
    ToolRun run = runTool({"discover", "--port", port, "--time-scale", kScale, "--json"});
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    const std::string line = std::regex_replace(c.line, std::regex("PORT"), port);
    EXPECT_TRUE(contains(run.err, "No display found\n  " + line + "\n")) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    ASSERT_EQ(j["ports"].size(), 1u) << run.out;
    EXPECT_EQ(j["ports"][0]["port"], port);
    EXPECT_EQ(j["ports"][0]["outcome"], c.outcome);
    EXPECT_EQ(j["ports"][0]["port"].get<std::string>() + ": " +
                  j["ports"][0]["reason"].get<std::string>(),
              line);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, DiscoveryReason,
    ::testing::Values(
        ProbeCase{"MissingDevice", [](TempDir& d) { return (d.path() / "ttyNone").string(); },
                  "PORT: no such device", "absent"},
        ProbeCase{"RefusedConnection",
                  [](TempDir&) { return "tcp://127.0.0.1:" + std::to_string(unusedTcpPort()); },
                  "PORT: connection refused", "absent"},
        ProbeCase{"SilentPort", deadDisplay, "PORT: no answer to the power query", "no answer"},
        ProbeCase{"ServerThatCloses", socatServer(closes), "PORT: connection closed by the server",
                  "closed"},
        ProbeCase{"ServerThatEchoes", socatServer(echoes),
                  "PORT: the port echoes what is sent (a loopback, or a device server's echo)",
                  "echo"},
        ProbeCase{"TelnetDeviceServer", socatServer(speaksTelnet),
                  "PORT: the device server speaks telnet; set the port to raw TCP", "not opened"}),
    [](const auto& info) { return std::string(info.param.name); });

// A COM number names its device beside it, as the port map resolves it.
TEST(DiscoveryReasonThroughThePortMap, ComPortIsShownWithItsDevice) {
    TempDir dir;
    const auto device = (dir.path() / "ttyGone").string();
    const auto settings = dir.write("ports.ini", "[Ports]\nCOM2=" + device + "\n");
    ToolRun run = runTool({"discover", "--port", "COM2", "--settings", settings.string(),
                           "--time-scale", kScale, "--json"});
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    EXPECT_TRUE(contains(run.err, "  COM2 (" + device + "): no such device\n")) << run.err;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["ports"][0]["port"], "COM2");
    EXPECT_EQ(j["ports"][0]["device"], device);
}

// ---- Update failures: the status text, then cause, display state and next step.

using ToolMessages = ToolWithDisplay;

struct FailureCase {
    const char* name;
    std::string file;  // empty: an MCU-board image
    nlohmann::json scenario;
    std::string cause;  // a regular expression
    std::string displayState;
    std::string advice;
};

const std::string kRunAgain =
    "run the same update again to recover; the search finds a display in its loader";
const std::string kPowerCycle =
    "reset the display before you try again: power it off, unplug its power cord and plug it "
    "back in, power it on; then run the same update again";

nlohmann::json displayWith(nlohmann::json faults, std::string model = "TVL-5500") {
    nlohmann::json s{{"start", "on"}, {"modelName", model}, {"eraseMs", 300}};
    if (faults.is_array()) s["faults"] = faults;
    if (faults.is_number()) s["powerLossAfterFrames"] = faults;
    return s;
}

class UpdateFailureMessage : public ToolMessages,
                             public ::testing::WithParamInterface<FailureCase> {};

TEST_P(UpdateFailureMessage, SaysCauseStateAndNextStep) {
    const FailureCase& c = GetParam();
    startDisplay(c.scenario);
    const std::string file = c.file.empty() ? dir.write("mcu.hex", mcuHex(0x05)).string() : c.file;
    ToolRun human = update(file);
    EXPECT_EQ(human.exitStatus, 5) << human.err;
    std::smatch lines;
    ASSERT_TRUE(std::regex_search(
        human.err, lines,
        std::regex("Update AP error!!\nCause: (.*)\nDisplay: (.*)\nNext step: (.*)\n")))
        << human.err;
    EXPECT_TRUE(std::regex_match(lines[1].str(), std::regex(c.cause))) << lines[1];
    EXPECT_EQ(lines[2], c.displayState);
    EXPECT_EQ(lines[3], c.advice);
    EXPECT_FALSE(contains(human.out, "Update AP error!!")) << "errors go to stderr";

    sim->stop();
    startDisplay(c.scenario);
    ToolRun json = update(file, {"--json"});
    const auto j = nlohmann::json::parse(json.out);
    EXPECT_EQ(j["message"], "Update AP error!!");
    EXPECT_EQ(j["cause"], lines[1].str());
    EXPECT_EQ(j["displayState"], c.displayState);
    EXPECT_EQ(j["advice"], c.advice);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UpdateFailureMessage,
    ::testing::Values(
        FailureCase{
            "RefusedFirmwareBlock", kMainSample,
            displayWith(
                {{{"frame", "firmware-block"}, {"action", "nak"}, {"index", 4}, {"times", 10}}}),
            R"(firmware block 5 at address 0x[0-9A-F]{8} refused 3 times \(NAK\))",
            "the display's flash is erased and it waits in its loader", kRunAgain},
        FailureCase{
            "CorruptedAnswerToABlock", kMainSample,
            displayWith({{{"frame", "firmware-block"}, {"action", "corrupt"}, {"index", 4}}}),
            R"(unexpected answer [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{2} to the firmware block 5 at )"
            R"(address 0x[0-9A-F]{8})",
            "the display's flash is erased and it waits in its loader", kRunAgain},
        FailureCase{"PowerLostDuringTheBlocks", kMainSample, displayWith(26),
                    R"(no answer from the loader within 2030 ms to the firmware block \d+ at )"
                    R"(address 0x[0-9A-F]{8}: the display lost power or the cable came loose)",
                    "the display's flash is erased and it waits in its loader", kRunAgain},
        FailureCase{"RefusedIspRecord", kMainSample,
                    displayWith({{{"frame", "isp-record"}, {"action", "nak"}, {"times", 100}}}),
                    R"(ISP record 1 refused 3 times \(NAK\))",
                    "the display's flash is unchanged; it may wait in its loader",
                    "run the same update again; the search finds a display in its loader"},
        FailureCase{"SilentSubMicroBlock", kSamples + "TQR_V012.hex",
                    displayWith({{{"frame", "sub-micro-block"},
                                  {"action", "ignore"},
                                  {"index", 1},
                                  {"times", 100}}}),
                    R"(no answer from the loader within 530 ms to the code block 2 at offset )"
                    R"(0x0080 \(sent 10 times\): the display lost power or the cable came loose)",
                    "the display's memory is unchanged; it may wait in its update mode",
                    kPowerCycle},
        FailureCase{"RefusedMcuFlashWrite", "",
                    displayWith({{{"frame", "write-flash"}, {"action", "nak"}}}),
                    R"(write-flash frame refused once \(NAK\))",
                    "the MCU board's flash may be incomplete", kPowerCycle},
        FailureCase{"RefusedEdidBlock", kSamples + "TVL5500_VGA.ddc",
                    displayWith({{{"frame", "vga-edid-block"}, {"action", "nak"}, {"times", 100}}}),
                    R"(EDID block 1 at offset 0x0000 refused 10 times \(NAK\))",
                    "the display's EDID may be incomplete", kPowerCycle}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A successful run: switched on or already on, back on afterwards, the summary last.

// The endings that are not a failed update say the display's state and the next step too,
// on the terminal and in the JSON (and the --log record) alike.
struct EndingCase {
    const char* name;
    std::string file;
    std::string model;  // the simulated display's
    std::vector<std::string> extra;
    int exitStatus;
    std::string outcome;
    std::string displayState;
    std::string advice;  // its start
    std::string warning = {};
};

class UpdateEnding : public ToolMessages, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(UpdateEnding, SaysTheDisplaysStateAndTheNextStep) {
    const EndingCase& c = GetParam();
    startDisplay({{"start", "on"}, {"modelName", c.model}});
    const auto log = dir.path() / "updates.jsonl";
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"--json", "--log", log.string()});
    ToolRun run = update(c.file, extra);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
    EXPECT_TRUE(contains(run.err, "Display: " + c.displayState + "\n" +
                                      (c.advice.empty() ? "" : "Next step: " + c.advice)))
        << run.err;
    if (!c.warning.empty()) {
        EXPECT_TRUE(contains(run.err, "tarvel-flash update: warning: " + c.warning)) << run.err;
    }
    const auto j = nlohmann::json::parse(run.out);
    const auto record = nlohmann::json::parse(readWhole(log));
    for (const auto& r : {j, record}) {
        EXPECT_EQ(r["outcome"], c.outcome);
        EXPECT_EQ(r["displayState"], c.displayState);
        EXPECT_EQ(r["advice"].get<std::string>().rfind(c.advice, 0), 0u) << r["advice"];
        EXPECT_EQ(r["warnings"],
                  c.warning.empty() ? nlohmann::json::array() : nlohmann::json::array({c.warning}));
    }
}

const std::string kWaitsInItsLoader = "; the display was not restarted and waits in its loader";
const std::string kPowerCycleIt = "power-cycle the display to start it: power it off, unplug";

INSTANTIATE_TEST_SUITE_P(
    Endings, UpdateEnding,
    ::testing::Values(
        EndingCase{"IncompatibleModel",
                   kMainSample,
                   "TVL-7000",
                   {},
                   4,
                   "refused",
                   "nothing was sent: the display is as it was",
                   "use the firmware made for TVL-7000, or add --ignore-model to write this "
                   "image anyway"},
        EndingCase{"IgnoredModel",
                   kMainSample,
                   "TVL-7000",
                   {"--ignore-model"},
                   0,
                   "success",
                   "the display restarted with the new firmware and is on",
                   "",
                   "--ignore-model: writing firmware for TVL-5500 to a display that reports "
                   "model TVL-7000"},
        EndingCase{
            "SubMicroWritten",
            kSamples + "TQR_V012.hex",
            "TVL-5500",
            {},
            0,
            "success",
            "the sub-micro controller's flash holds the new sub-micro firmware" + kWaitsInItsLoader,
            kPowerCycleIt},
        EndingCase{"EdidWritten",
                   kSamples + "TVL5500_VGA.ddc",
                   "TVL-5500",
                   {},
                   0,
                   "success",
                   "the display's EDID holds the new EDID" + kWaitsInItsLoader,
                   kPowerCycleIt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolMessages, NoDisplaySaysWhatToCheck) {
    const std::string absent = (dir.path() / "ttyAbsent").string();
    ToolRun run = runTool({"update", kMainSample, "-p", absent, "--time-scale", kScale});
    EXPECT_EQ(run.exitStatus, 3) << run.err;
    EXPECT_TRUE(contains(run.err, "No display found\n  " + absent +
                                      ": no such device\nDisplay: nothing was sent: the display "
                                      "is as it was\nNext step: check that the display has "
                                      "power and its cable is in this port"))
        << run.err;
}

TEST_F(ToolMessages, SuccessEndsWithTheSummaryAndSaysTheDisplayCameBackOn) {
    startDisplay({{"start", "on"}, {"modelName", "TVL-5500"}});
    ToolRun run = update(kMainSample);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.out, "Power: already on\n")) << run.out;
    EXPECT_FALSE(contains(run.out, "Switched on with")) << run.out;
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("Complete firmware download, please wait...\n"
                            "progress 100%\n"
                            "Display: the display restarted with the new firmware and is on\n"
                            "TVL5500_V105.hex written to " +
                            sim->portPath() +
                            R"(: 9 blocks, 34,816 bytes acknowledged by CRC in \d+\.\d s\n$)")))
        << run.out;
}

TEST_F(ToolMessages, DisplayThatStaysOffAfterTheUpdateIsNamed) {
    // Switched on by discovery; after the update it answers neither power query.
    startDisplay({{"start", "off"},
                  {"modelName", "TVL-5500"},
                  {"faults",
                   {{{"frame", "RPO"}, {"action", "ignore"}, {"index", 1}},
                    {{"frame", "POW"}, {"action", "ignore"}}}}});
    ToolRun run = update(kMainSample, {"--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "Switched on with: PON\n")) << run.err;
    EXPECT_TRUE(contains(run.err,
                         "Display: the display restarted with the new firmware but did not "
                         "confirm it is on\nNext step: switch it on with its remote or button\n"))
        << run.err;
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_TRUE(j["poweredOn"].is_null()) << "no answer";
    EXPECT_TRUE(contains(j["summary"].get<std::string>(), "TVL5500_V105.hex written to "));
}

// A search tries the settings' port map, USB adapters and addresses before the machine's own
// UARTs: the display on COM90 of the map is found first, COM1..COM89 are never opened.
TEST_F(ToolMessages, SearchTriesThePortMapBeforeOnBoardUarts) {
    startDisplay({{"start", "on"}, {"modelName", "TVL-5500"}});
    const auto settings = dir.write("ports.ini", "[Ports]\nCOM90=" + sim->portPath() + "\n");
    const auto trace = dir.path() / "trace.txt";
    ToolRun run = runTool({"discover", "--settings", settings.string(), "--time-scale", kScale,
                           "--trace", trace.string(), "--json"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const auto found = nlohmann::json::parse(run.out)["displays"][0];
    EXPECT_EQ(found["port"], "COM90");
    EXPECT_EQ(found["device"], sim->portPath());
    const std::string traceText = readWhole(trace);
    std::istringstream lines(traceText);
    std::string firstOpen;
    for (std::string line; firstOpen.empty() && std::getline(lines, line);)
        if (contains(line, " open")) firstOpen = line;
    EXPECT_TRUE(contains(firstOpen, " COM90 (" + sim->portPath() + ") open")) << firstOpen;
    EXPECT_EQ(traceText.find("COM1 ("), std::string::npos) << "the UARTs come after the map";
}

// On a terminal the bar names the phase and shows the bytes written of the total, the rate
// and the time left; piped, the output stays plain lines.
TEST_F(ToolMessages, TerminalProgressShowsPhaseBytesRateAndTimeLeft) {
    if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script is not installed";
    startDisplay({{"start", "on"}, {"modelName", "TVL-5500"}});
    const std::string command = "stty cols 160 rows 24; " + toolExecutable() + " update " +
                                kMainSample + " --port " + sim->portPath() + " --time-scale " +
                                kScale;
    ToolRun run = runProgram({"/usr/bin/script", "-qec", command, "/dev/null"});
    ASSERT_EQ(run.exitStatus, 0) << run.out;
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex(R"(Download firmware code\.\.\. \[#*\.*\] +\d+% +[\d,]+ of )"
                            R"(37,952 bytes +\d+\.\d kB/s +\d+:\d\d left)")))
        << run.out;
    ToolRun piped = update(kMainSample);
    EXPECT_FALSE(contains(piped.out, "\r")) << "plain lines when piped";
    EXPECT_TRUE(contains(piped.out, "\nDownload firmware code...\n")) << piped.out;
}

// What a terminal showed and when: script's log (a header line, then the output) cut into
// the pieces its timing file lists, each split at the bar's carriage returns and newlines.
std::vector<std::pair<double, std::string>> timedTerminalOutput(const std::string& log,
                                                                const std::string& timing) {
    std::vector<std::pair<double, std::string>> shown;
    std::size_t at = log.find('\n') + 1;
    double seconds = 0;
    std::istringstream pieces(timing);
    double delay = 0;
    std::size_t length = 0;
    while (pieces >> delay >> length) {
        seconds += delay;
        std::istringstream piece(log.substr(at, length));
        at += length;
        for (std::string line; std::getline(piece, line, '\r');)
            for (std::istringstream inner(line); std::getline(inner, line);)
                if (!line.empty()) shown.emplace_back(seconds, line);
    }
    return shown;
}

// The time left counts the pauses still to come, each phase's own (a retry's pauses take
// nothing from the erase's), the pause running now as it runs, the bytes at the link's
// rate and the switching on after the update: each estimate, added to when it was shown,
// lands where the tool ended, give or take a second and 15 %. Unforeseen waits (a refused
// ISP record, a block without answer, an erase slower than scheduled) are among the cases.
// On a line with real byte times, at a quarter of the display's pauses.
struct TimeLeftCase {
    const char* name;
    std::string image;
    nlohmann::json scenario;
};

void PrintTo(const TimeLeftCase& c, std::ostream* out) {
    *out << c.name;
}

class TimeLeft : public ::testing::TestWithParam<TimeLeftCase> {};

// The estimates are judged in the optimised build only: under a sanitizer the tool and the
// display's simulator run several times slower than a technician's, at a pace no estimate
// is made for.
constexpr bool kSanitizedPace = kAddressSanitizer || kThreadSanitizer;

TEST_P(TimeLeft, LandsWhereTheUpdateEnds) {
    if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "script is not installed";
    if (kSanitizedPace) GTEST_SKIP() << "timed in the optimised build";
    constexpr const char* kQuarterTime = "0.25";
    TempDir dir;
    nlohmann::json scenario = GetParam().scenario;
    scenario["start"] = "on";
    SimProcess sim({"--scenario", SimProcess::writeScenario(dir, scenario).string(), "--time-scale",
                    kQuarterTime, "--wire-time"});
    ASSERT_TRUE(sim.started()) << sim.startError();
    const std::string log = (dir.path() / "terminal").string();
    const std::string timing = (dir.path() / "timing").string();
    const std::string command = "stty cols 80 rows 24; " + toolExecutable() + " update " +
                                GetParam().image + " --port " + sim.portPath() + " --time-scale " +
                                kQuarterTime;
    ToolRun run = runProgram({"/usr/bin/script", "-qec", command, "-O", log, "-T", timing});
    ASSERT_EQ(run.exitStatus, 0) << readWhole(log);

    const auto shown = timedTerminalOutput(readWhole(log), readWhole(timing));
    ASSERT_FALSE(shown.empty());
    const double ended = shown.back().first;
    const std::regex left(R"((\d+):(\d\d) left)");
    int estimates = 0;
    double worstShare = 0, worstError = 0, worstAllowed = 0;  // the error nearest its bound
    for (const auto& [at, line] : shown) {
        std::smatch m;
        if (!std::regex_search(line, m, left)) continue;
        ++estimates;
        const double promised = std::stoi(m[1]) * 60 + std::stoi(m[2]);
        const double actual = ended - at;
        const double error = std::abs(promised - actual), allowed = 1.0 + 0.15 * actual;
        if (error / allowed > worstShare)
            std::tie(worstShare, worstError, worstAllowed) =
                std::tuple(error / allowed, error, allowed);
        EXPECT_NEAR(promised, actual, allowed) << line << " at " << at;
    }
    std::printf("%s: %d estimates over %.1f s; the worst %.2f s off where %.2f s is allowed\n",
                GetParam().name, estimates, ended, worstError, worstAllowed);
    EXPECT_GE(estimates, 5) << readWhole(log);
}

INSTANTIATE_TEST_SUITE_P(
    Updates, TimeLeft,
    ::testing::Values(
        TimeLeftCase{"MainFirmware", kMainSample, {{"modelName", "TVL-5500"}}},
        // A display that writes its flash at the pace the loader is polled for.
        TimeLeftCase{"SubMicro", kSamples + "TQR_V012.hex", {{"flashWriteMs", 2950}}},
        TimeLeftCase{"Edid", kSamples + "TVL5500_VGA.ddc", {{"modelName", "TVL-5500"}}},
        TimeLeftCase{
            "Retries",
            kMainSample,
            {{"modelName", "TVL-5500"},
             {"faults",
              {{{"frame", "isp-record"}, {"action", "nak"}, {"index", 0}, {"times", 1}},
               {{"frame", "firmware-block"}, {"action", "nak"}, {"index", 3}, {"times", 1}}}}}},
        TimeLeftCase{"SlowErase", kMainSample, {{"modelName", "TVL-5500"}, {"eraseMs", 8000}}}),
    [](const auto& info) { return std::string(info.param.name); });

// -v tells of every frame and its answer as they happen, a retry as the same frame again.
TEST_F(ToolMessages, VerboseNamesEachFrameAndEachRetry) {
    startDisplay(
        {{"start", "on"},
         {"modelName", "TVL-5500"},
         {"faults", {{{"frame", "isp-record"}, {"action", "nak"}, {"index", 1}, {"times", 1}}}}});
    ToolRun run = update(kMainSample, {"-v"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const std::string& line : std::vector<std::string>{
             "  opened " + sim->portPath() + "\n", "  sent URT=0 (8 bytes)\n",
             "  sent ISP record (255 bytes)\n  answer: NAK\n  sent ISP record again\n  answer: "
             "ACK\n",
             "  sent erase (5 bytes)\n", "  sent firmware block (4,111 bytes)\n  answer: ACK\n",
             "  sent restart (4 bytes)\n"})
        EXPECT_TRUE(contains(run.err, line)) << line << "\n" << run.err;
    EXPECT_FALSE(contains(update(kMainSample).err, "  sent ")) << "only when asked";
}

// --baud-index sets the rate at which discovery reaches the display's control side.
TEST_F(ToolMessages, BaudIndexReachesADisplayAtItsControlRate) {
    startDisplay({{"start", "on"}, {"modelName", "TVL-5500"}, {"controlBaud", 9600}});
    ToolRun wizardRate =
        runTool({"discover", "--port", sim->portPath(), "--time-scale", kScale, "--json"});
    EXPECT_EQ(wizardRate.exitStatus, 3) << wizardRate.err;
    ToolRun at9600 = runTool({"discover", "--port", sim->portPath(), "--baud-index", "3",
                              "--time-scale", kScale, "--json"});
    EXPECT_EQ(at9600.exitStatus, 0) << at9600.err;
    EXPECT_EQ(nlohmann::json::parse(at9600.out)["displays"][0]["model"], "TVL-5500");
    EXPECT_EQ(runTool({"discover", "--baud-index", "4"}).exitStatus, 2);
}

// ---- Habits of the field: suggestions, the help, the port from the environment, JSON errors.

TEST(ToolHabits, MistypedCommandOrOptionGetsASuggestion) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{"updat", "x.hex"}, "tarvel-flash: unknown command 'updat'; did you mean update?\n"},
        {{"dicsover"}, "tarvel-flash: unknown command 'dicsover'; did you mean discover?\n"},
        {{"update", "x.hex", "--prot", "COM1"},
         "tarvel-flash: unknown option --prot of update; did you mean --port?\n"},
        {{"discover", "--jsno"},
         "tarvel-flash: unknown option --jsno of discover; did you mean --json?\n"},
    };
    for (const Case& c : cases) {
        ToolRun run = runTool(c.args);
        EXPECT_EQ(run.exitStatus, 2) << c.args.front();
        EXPECT_EQ(run.err, c.said);
    }
}

// Every command's help, asked either way, ends with its examples, the environment it
// reads and its exit statuses; the commands that write say what is verified.
TEST(ToolHabits, HelpShowsExamplesTheEnvironmentAndTheExitStatuses) {
    ToolRun run = runTool({"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    for (const std::string part :
         {"Examples:\n", "tarvel-flash update TVL5500_V105.hex -p COM5", "tarvel-flash ports",
          "TARVEL_PORT", "Exit status: 0 success", "10 port is a system console",
          "128+N stopped by signal N", "no read-back"})
        EXPECT_TRUE(contains(run.out, part)) << part;
    // The update reads no file once it has begun, so no status says the file failed then.
    EXPECT_FALSE(contains(run.out, "image file failed")) << run.out;
    for (const std::string command : {"info", "plan", "discover", "update", "ports"}) {
        const ToolRun viaHelp = runTool({"help", command});
        const ToolRun viaOption = runTool({command, "-h"});
        EXPECT_EQ(viaHelp.exitStatus, 0) << command;
        EXPECT_EQ(viaHelp.out, viaOption.out) << command;
        for (const std::string& part :
             {std::string("Examples:\n  tarvel-flash ") + command, std::string("\nEnvironment:\n"),
              std::string("\nExit status: 0 ")})
            EXPECT_TRUE(contains(viaHelp.out, part)) << command << ": " << part << viaHelp.out;
    }
    EXPECT_TRUE(contains(runTool({"help", "update"}).out, "cannot be read back"));
    const ToolRun unknown = runTool({"help", "udpate"});
    EXPECT_EQ(unknown.exitStatus, 2);
    EXPECT_TRUE(contains(unknown.err, "unknown command 'udpate'; did you mean update?"))
        << unknown.err;
}

// The manual page's EXIT STATUS section and the help's list come from one table.
TEST(ToolHabits, ManualPageListsTheExitStatusesTheHelpLists) {
    const std::string help = runTool({"help", "update"}).out;
    const std::string manual = readWhole(TARVEL_BINARY_DIR "/dist/man/tarvel-flash.1");
    ASSERT_FALSE(manual.empty());
    const std::string section = manual.substr(manual.find(".SH EXIT STATUS"));
    for (const std::string status : {"0", "1", "2", "3", "4", "5", "7", "8", "9", "10", "128+N"}) {
        EXPECT_TRUE(contains(help, " " + status + " ") || contains(help, "\n" + status + " "))
            << status;
        EXPECT_TRUE(contains(section, ".TP\n.B " + status + "\n")) << status;
    }
    EXPECT_FALSE(contains(section, ".B 6\n"));  // retired
}

// Every command's errors start with "tarvel-flash COMMAND: " and name the file once.
TEST(ToolHabits, ErrorsNameTheCommandAndTheFileOnce) {
    TempDir dir;
    const std::string missing = (dir.path() / "missing.hex").string();
    const std::string bad = dir.write("bad.hex", ":10000000ZZ\r\n").string();
    for (const std::string& file : {missing, bad})
        for (const std::string command : {"info", "plan", "update"}) {
            std::vector<std::string> args{command, file};
            if (command == "update") args.insert(args.end(), {"-p", "COM1"});
            const ToolRun run = runTool(args);
            const std::string& err = run.err;
            EXPECT_EQ(err.rfind("tarvel-flash " + command + ": ", 0), 0u) << err;
            EXPECT_EQ(err.find(file), err.rfind(file)) << err;
            EXPECT_NE(err.find(file), std::string::npos) << err;
        }
    const ToolRun jobs =
        runTool({"update", kMainSample, "-p", "COM1", "-p", "COM2", "-j", "0", "--json"});
    EXPECT_EQ(jobs.exitStatus, 2);
    EXPECT_TRUE(contains(jobs.err, "--jobs: must be a whole number of displays, 1 or more (got 0)"))
        << jobs.err;
    EXPECT_EQ(nlohmann::json::parse(jobs.out)["type"], "error");
}

TEST(ToolHabits, PortComesFromTheEnvironmentUnlessOneIsNamed) {
    TempDir dir;
    const auto missing = (dir.path() / "ttyFromEnvironment").string();
    ToolRun fromEnvironment = runProgram({"/usr/bin/env", "TARVEL_PORT=" + missing,
                                          toolExecutable(), "discover", "--time-scale", kScale});
    EXPECT_EQ(fromEnvironment.exitStatus, 3);
    EXPECT_TRUE(contains(fromEnvironment.err, "  " + missing + ": no such device\n"))
        << fromEnvironment.err;
    const auto named = (dir.path() / "ttyNamed").string();
    ToolRun overridden = runProgram({"/usr/bin/env", "TARVEL_PORT=" + missing, toolExecutable(),
                                     "discover", "--port", named, "--time-scale", kScale});
    EXPECT_TRUE(contains(overridden.err, "  " + named + ": no such device\n")) << overridden.err;
    EXPECT_FALSE(contains(overridden.err, missing)) << overridden.err;
    ToolRun badVariable = runProgram(
        {"/usr/bin/env", "TARVEL_PORT=COM0", toolExecutable(), "discover", "--time-scale", kScale});
    EXPECT_EQ(badVariable.exitStatus, 2) << badVariable.err;
}

TEST(ToolHabits, PlanJsonSaysOkFalseWhenTheImageIsUnusable) {
    TempDir dir;
    const auto bad = dir.write("bad.hex", ":10000000ZZ\r\n");
    ToolRun run = runTool({"plan", bad.string(), "--json"});
    EXPECT_EQ(run.exitStatus, 1);
    const auto j = nlohmann::json::parse(run.out);
    EXPECT_EQ(j["ok"], false);
    EXPECT_TRUE(j["error"].is_string() && !j["error"].get<std::string>().empty()) << run.out;
    EXPECT_TRUE(contains(run.err, "tarvel-flash plan: ")) << run.err;
    ToolRun good = runTool({"plan", kMainSample, "--json"});
    EXPECT_EQ(nlohmann::json::parse(good.out)["ok"], true);
}

}  // namespace
}  // namespace tarvel::test
