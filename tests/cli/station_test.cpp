// tarvel-flash station as a process, against simulator processes that come and go: a
// pty link that appears when the simulator starts and disappears when it stops, or a
// display on a fixed cable whose mains go off and on again while its pty stays.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "tests/support/port_fixtures.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

constexpr const char* kScale = "0.1";
const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";
const std::string kEdidSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_VGA.ddc";
const nlohmann::json kGoodDisplay{{"start", "off"}, {"modelName", "TVL-5500"}, {"eraseMs", 500}};

std::vector<nlohmann::json> jsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.back() == '}') lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// A station running in the background (as RunningTool runs the tool), its output in a
// folder of its own; its JSON events read as they come.
class StationProcess {
  public:
    explicit StationProcess(std::vector<std::string> args) : tool_(output_, withCommand(args)) {}
    std::vector<nlohmann::json> events() const { return jsonLines(tool_.out()); }
    std::string err() const { return tool_.err(); }
    // Until what the station tells people holds the text, or the time is up.
    bool waitForWords(const std::string& text) {
        return tool_.waitForOutput(text, std::chrono::seconds(30));
    }
    // Until some event satisfies the test, or the time is up.
    bool waitFor(const std::function<bool(const std::vector<nlohmann::json>&)>& test,
                 std::chrono::seconds limit = std::chrono::seconds(30)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (test(events())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // The exit status (-1 for a kill, or when it did not end in 30 s).
    int stopWith(int signal) {
        tool_.signal(signal);
        return tool_.wait();
    }

  private:
    static std::vector<std::string> withCommand(std::vector<std::string> args) {
        args.insert(args.begin(), "station");
        return args;
    }
    TempDir output_;
    RunningTool tool_;
};

std::size_t countOf(const std::vector<nlohmann::json>& events, const std::string& port,
                    const std::string& type, const std::string& event = "") {
    return std::count_if(events.begin(), events.end(), [&](const nlohmann::json& e) {
        return e.value("port", "") == port && e.value("type", "") == type &&
               (event.empty() || e.value("event", "") == event);
    });
}

std::unique_ptr<SimProcess> displayAt(const TempDir& dir, const std::filesystem::path& link,
                                      const nlohmann::json& scenario = kGoodDisplay,
                                      const std::string& scale = kScale) {
    const std::string file = "scenario-" + link.filename().string() + ".json";
    auto sim = std::make_unique<SimProcess>(
        std::vector<std::string>{"--link", link.string(), "--scenario",
                                 dir.write(file, scenario.dump()).string(), "--time-scale", scale});
    EXPECT_TRUE(sim->started()) << sim->startError();
    return sim;
}

// Two ports: a display appears on one, a second on the other while the first is being
// updated; the first, standing still once done, is not updated again; pulled and plugged
// in again, it is a new display and is updated again. Ctrl+C ends the station.
TEST(Station, EachAppearingDisplayIsUpdatedOnce) {
    TempDir dir;
    const std::string a = (dir.path() / "displayA").string();
    const std::string b = (dir.path() / "displayB").string();
    StationProcess station({kMainSample, "--port", a, "--port", b, "--json", "--time-scale", kScale,
                            "--gone-after", "1", "--log", (dir.path() / "line.log").string()});
    auto simA = displayAt(dir, a);
    ASSERT_TRUE(station.waitFor([&](const auto& e) {
        return countOf(e, a, "station", "appeared");
    })) << station.err();
    auto simB = displayAt(dir, b);
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, b, "display") == 1; }))
        << station.err();
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, a, "display") == 1; }));
    // The first began before the second and they overlapped: the second appeared before the
    // first's update ended.
    const auto events = station.events();
    std::size_t bAppeared = 0, aEnded = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].value("port", "") == b && events[i].value("event", "") == "appeared")
            bAppeared = i;
        if (events[i].value("port", "") == a && events[i].value("type", "") == "display")
            aEnded = i;
    }
    EXPECT_LT(bAppeared, aEnded) << "the second display waited for the first";
    // Standing still for longer than a whole update: no second update.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(countOf(station.events(), a, "display"), 1u);
    EXPECT_EQ(simA->flashDump(), simB->flashDump());
    simA->stop();
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, a, "station", "gone"); }));
    simA = displayAt(dir, a);
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, a, "display") == 2; }))
        << station.err();
    EXPECT_EQ(station.stopWith(SIGINT), 0) << station.err();
    const auto all = station.events();
    EXPECT_EQ(countOf(all, a, "display"), 2u);
    EXPECT_EQ(countOf(all, b, "display"), 1u);
    for (const auto& e : all) {
        if (e["type"] == "display") {
            EXPECT_EQ(e["outcome"], "success") << e.dump();
        }
    }
    EXPECT_EQ(jsonLines(readWhole(dir.path() / "line.log")).size(), 3u);
}

// Where the first event of this port, type and event comes in the output, or its size.
std::size_t indexOf(const std::vector<nlohmann::json>& events, const std::string& port,
                    const std::string& type, const std::string& event = "", std::size_t nth = 1) {
    for (std::size_t i = 0; i < events.size(); ++i)
        if (events[i].value("port", "") == port && events[i].value("type", "") == type &&
            (event.empty() || events[i].value("event", "") == event) && --nth == 0)
            return i;
    return events.size();
}

// A display on a fixed cable (its pty stays) that was updated, and whose mains then go off
// and on again while the display on another port is in the middle of its update. Off for
// longer than --gone-after, it is a new display and is updated once more; a shorter cut is
// the same display, and a display standing still is never updated twice. Either way the
// other port's update goes on and ends once.
struct PowerCut {
    const char* name;
    double offSeconds;
    std::size_t updates;  // of the display whose power was cut
};
void PrintTo(const PowerCut& c, std::ostream* out) {
    *out << c.name;
}
class StationPowerCut : public ::testing::TestWithParam<PowerCut> {};

TEST_P(StationPowerCut, DisplayIsNewOnlyAfterGoneAfter) {
    const PowerCut& c = GetParam();
    // Slow enough for the other port's update to outlast the cut and what follows.
    const std::string scale = "0.2";
    const nlohmann::json cutDisplay{{"start", "on"}, {"modelName", "TVL-5500"}, {"eraseMs", 500}};
    nlohmann::json slowDisplay = kGoodDisplay;
    slowDisplay["eraseMs"] = 20000;
    slowDisplay["blockWriteMs"] = 500;
    TempDir dir;
    const std::string a = (dir.path() / "displayA").string();
    const std::string b = (dir.path() / "displayB").string();
    StationProcess station({kMainSample, "--port", a, "--port", b, "--json", "--time-scale", scale,
                            "--gone-after", "2.5"});
    auto simA = displayAt(dir, a, cutDisplay, scale);
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, a, "display") == 1; }))
        << station.err();
    auto simB = displayAt(dir, b, slowDisplay, scale);
    ASSERT_TRUE(station.waitFor([&](const auto& e) {
        return countOf(e, b, "station", "appeared");
    })) << station.err();
    simA->switchMains(false);
    std::this_thread::sleep_for(std::chrono::duration<double>(c.offSeconds));
    simA->switchMains(true);
    ASSERT_EQ(countOf(station.events(), b, "display"), 0u) << "the other update was over";
    ASSERT_TRUE(station.waitFor([&](const auto& e) {
        return countOf(e, a, "display") == c.updates && countOf(e, b, "display") == 1;
    })) << station.err();
    // Standing still for longer than --gone-after and a whole update: nothing more.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(station.stopWith(SIGINT), 0) << station.err();
    const auto events = station.events();
    EXPECT_EQ(countOf(events, a, "display"), c.updates);
    EXPECT_EQ(countOf(events, a, "station", "appeared"), c.updates);
    EXPECT_EQ(countOf(events, a, "station", "gone"), c.updates - 1);
    EXPECT_EQ(countOf(events, b, "display"), 1u);
    if (c.updates == 2) {
        EXPECT_LT(indexOf(events, a, "station", "appeared", 2), indexOf(events, b, "display"))
            << "the display came back only after the other port's update";
    }
    for (const auto& e : events) {
        if (e["type"] == "display") {
            EXPECT_EQ(e["outcome"], "success") << e.dump();
        }
    }
    simA->stop();
    EXPECT_EQ(simA->summary()["counts"]["mainsCycles"], 1);
    const auto heard = simA->transcript();
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const auto& t) {
        return t.value("note", "") == "mains off";
    })) << "the station did not ask while the power was off";
}

INSTANTIATE_TEST_SUITE_P(Cuts, StationPowerCut,
                         ::testing::Values(PowerCut{"ShorterThanGoneAfter", 0.6, 1},
                                           PowerCut{"LongerThanGoneAfter", 4.0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// What crossed a display's line from its transcript's entry `from` on: the bytes it heard
// and those it answered, each as one run (a busy machine may cut frames differently).
struct Wire {
    std::string heard, answered;
};
Wire wireOf(const std::vector<nlohmann::json>& transcript, std::size_t from = 0) {
    Wire wire;
    for (std::size_t i = from; i < transcript.size(); ++i)
        (transcript[i]["dir"] == "rx" ? wire.heard : wire.answered) +=
            transcript[i]["hex"].get<std::string>() + " ";
    return wire;
}

// Where a run of bytes stops beginning with the expected run; none when it does.
std::optional<std::size_t> departureFrom(const std::string& expected, const std::string& got) {
    const auto [at, _] = std::mismatch(expected.begin(), expected.end(), got.begin(), got.end());
    if (at == expected.end()) return std::nullopt;
    return at - expected.begin();
}

// A display like the station's updated by a plain tarvel-flash update, the measure of what
// one display hears; its simulator stopped, so that its transcript and summary are whole.
void updatePlainly(const TempDir& dir, std::unique_ptr<SimProcess>& plain) {
    plain = displayAt(dir, dir.path() / "plain");
    const ToolRun update =
        runTool({"update", kMainSample, "--port", plain->portPath(), "--time-scale", kScale});
    ASSERT_EQ(update.exitStatus, 0) << update.err;
    plain->stop();
}

// The look that found a display is its update's discovery: the display hears what a plain
// tarvel-flash update sends it, byte for byte, and is not discovered a second time.
TEST(Station, UpdatesTheDisplayFromTheLookThatFoundIt) {
    TempDir dir;
    std::unique_ptr<SimProcess> plain;
    ASSERT_NO_FATAL_FAILURE(updatePlainly(dir, plain));
    const Wire expected = wireOf(plain->transcript());

    const std::string port = (dir.path() / "display").string();
    auto sim = displayAt(dir, port);
    StationProcess station({kMainSample, "--port", port, "--json", "--time-scale", kScale});
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, port, "display") == 1; }))
        << station.err();
    EXPECT_EQ(station.stopWith(SIGINT), 0) << station.err();
    sim->stop();
    // From the first frame of the look the display first answered (the station looks
    // again afterwards, to see the display go).
    const auto heard = sim->transcript();
    const auto firstAnswer = std::find_if(heard.begin(), heard.end(),
                                          [](const nlohmann::json& e) { return e["dir"] == "tx"; });
    const auto lookStart =
        std::find_if(std::make_reverse_iterator(firstAnswer), heard.rend(),
                     [](const nlohmann::json& e) { return e["hex"] == "03 0A F3"; });
    ASSERT_NE(lookStart, heard.rend());
    const Wire got = wireOf(heard, std::prev(lookStart.base()) - heard.begin());
    EXPECT_EQ(departureFrom(expected.heard, got.heard), std::nullopt);
    EXPECT_EQ(departureFrom(expected.answered, got.answered), std::nullopt);
}

// While it waits for an updated display to go, the station asks only whether it answers:
// the display hears no switch-on and no model name query beyond its update's, and one whose
// mains came back for a cut shorter than --gone-after, in standby, is left in standby.
TEST(Station, WaitingForADisplayToGoLeavesItAsItIs) {
    TempDir dir;
    std::unique_ptr<SimProcess> plain;
    ASSERT_NO_FATAL_FAILURE(updatePlainly(dir, plain));
    const nlohmann::json expected = plain->summary()["frameCounts"];

    const std::string port = (dir.path() / "display").string();
    auto sim = displayAt(dir, port);
    StationProcess station(
        {kMainSample, "--port", port, "--json", "--time-scale", kScale, "--gone-after", "2.5"});
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, port, "display") == 1; }))
        << station.err();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // looks while it is on
    sim->switchMains(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sim->switchMains(true);                                // back as it starts: in standby
    std::this_thread::sleep_for(std::chrono::seconds(3));  // looks while in standby
    EXPECT_EQ(station.stopWith(SIGINT), 0) << station.err();
    EXPECT_EQ(countOf(station.events(), port, "display"), 1u);
    sim->stop();
    const nlohmann::json summary = sim->summary();
    EXPECT_EQ(summary["powered"], false);
    const nlohmann::json& heard = summary["frameCounts"];
    for (const char* frame : {"PON", "MNA"})
        EXPECT_EQ(heard.value(frame, 0), expected.value(frame, 0)) << frame << " " << heard.dump();
    EXPECT_GT(heard.value("RPO", 0), expected.value("RPO", 0) + 4) << "the station did not look";
}

// A display whose port another program holds is left alone, and the station says why it
// waits; once the port is free the display is taken up.
TEST(Station, SaysWhyAPortThatIsThereDoesNotOpen) {
    TempDir dir;
    const std::string port = (dir.path() / "display").string();
    auto sim = displayAt(dir, port);
    auto holder = std::make_unique<PortHolderProcess>(sim->portPath());
    StationProcess station({kMainSample, "--port", port, "--json", "--time-scale", kScale});
    EXPECT_TRUE(station.waitForWords(port + ": the port does not open: in use by sleep (pid " +
                                     std::to_string(holder->pid()) + ")"))
        << station.err();
    EXPECT_TRUE(sim->transcript().empty());
    holder.reset();
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, port, "display") == 1; }))
        << station.err();
    EXPECT_EQ(station.stopWith(SIGINT), 0) << station.err();
    EXPECT_EQ(station.events().back()["outcome"], "success");
}

// The power of a display on a fixed cable cut in the middle of its update, for longer than
// --gone-after: the update fails, the display is gone, and when it answers again it is
// taken up again and updated, once.
TEST(Station, DisplayWhosePowerIsCutMidUpdateIsTakenUpAgainOnItsReturn) {
    const std::string scale = "0.2";
    const nlohmann::json display{
        {"start", "on"}, {"modelName", "TVL-5500"}, {"eraseMs", 500}, {"blockWriteMs", 1000}};
    TempDir dir;
    const std::string port = (dir.path() / "display").string();
    StationProcess station(
        {kMainSample, "--port", port, "--json", "--time-scale", scale, "--gone-after", "2.5"});
    auto sim = displayAt(dir, port, display, scale);
    const auto writing = [&] {
        return station.err().find(port + ": Download firmware code...") != std::string::npos;
    };
    ASSERT_TRUE(station.waitFor([&](const auto&) { return writing(); })) << station.err();
    sim->switchMains(false);
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, port, "display") == 1; }))
        << station.err();
    std::this_thread::sleep_for(std::chrono::seconds(4));  // the failure, then --gone-after
    sim->switchMains(true);
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, port, "display") == 2; }))
        << station.err();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    EXPECT_EQ(station.stopWith(SIGINT), 8) << station.err();  // one failed
    const auto events = station.events();
    std::vector<std::string> outcomes;
    for (const auto& e : events)
        if (e["type"] == "display") outcomes.push_back(e["outcome"]);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"failed", "success"})) << station.err();
    EXPECT_EQ(countOf(events, port, "station", "gone"), 1u);
    EXPECT_LT(indexOf(events, port, "station", "gone"),
              indexOf(events, port, "station", "appeared", 2));
    sim->stop();
    EXPECT_EQ(sim->summary()["counts"]["erases"], 2) << "the second update was not a whole one";
}

// The serial text of an EDID's descriptor 0xFF, as the display holds it.
std::optional<std::string> edidSerialOf(const nlohmann::json& summary) {
    std::vector<int> bytes;
    std::istringstream hex(summary["edid"]["hex"].get<std::string>());
    for (std::string byte; hex >> byte;) bytes.push_back(std::stoi(byte, nullptr, 16));
    for (std::size_t at = 54; at + 18 <= std::min<std::size_t>(bytes.size(), 126); at += 18)
        if (bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 3] == 0xFF) {
            std::string text;
            for (std::size_t i = at + 5; i < at + 18 && bytes[i] != 0x0A; ++i)
                text += static_cast<char>(bytes[i]);
            return text.substr(0, text.find_last_not_of(' ') + 1);
        }
    return std::nullopt;
}

// The station killed at random moments of an EDID update, again and again, each time
// started again with the same log: before the journal is written, between it and the first
// frame, in the middle of the write, after it. No display ever holds a serial another
// display got, and every serial in the log is one no other display holds.
TEST(Station, KilledAnywhereNeverGivesASerialTwice) {
    TempDir dir;
    const std::string port = (dir.path() / "display").string();
    const std::string log = (dir.path() / "edid.log").string();
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> killAfterMs(0, 1500);
    std::map<std::string, int> holders;  // serial: how many displays hold it
    const int kRounds = 16;
    for (int round = 0; round < kRounds; ++round) {
        auto sim = displayAt(dir, port);
        StationProcess station({kEdidSample, "--port", port, "--json", "--time-scale", "0.05",
                                "--serial-pattern", "TV{:06}", "--first", "1201", "--log", log});
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
        station.stopWith(SIGKILL);
        sim->stop();
        if (auto serial = edidSerialOf(sim->summary()); serial && serial->starts_with("TV"))
            ++holders[*serial];
    }
    // A last run that is not killed: it starts (the journal and the log agree) and updates.
    auto sim = displayAt(dir, port);
    StationProcess station({kEdidSample, "--port", port, "--json", "--time-scale", "0.05",
                            "--serial-pattern", "TV{:06}", "--first", "1201", "--log", log});
    ASSERT_TRUE(station.waitFor([&](const auto& e) { return countOf(e, port, "display") == 1; }))
        << station.err();
    EXPECT_EQ(station.stopWith(SIGINT), 0);
    sim->stop();
    const auto last = edidSerialOf(sim->summary());
    ASSERT_TRUE(last);
    ++holders[*last];
    for (const auto& [serial, count] : holders) EXPECT_EQ(count, 1) << serial << " used twice";
    std::set<std::string> logged;
    for (const auto& r : jsonLines(readWhole(log)))
        EXPECT_TRUE(logged.insert(r["edid"]["serial"]).second) << r.dump();
    EXPECT_TRUE(logged.count(*last));
    EXPECT_GE(holders.size(), 2u) << "the kills came too early to test anything";
}

// The journal and the log disagree (the journal was put back from an old copy): the
// station refuses to start and says how to go on.
TEST(Station, RefusesAJournalBehindTheLog) {
    TempDir dir;
    const auto log = dir.write("edid.log", R"({"edid":{"serial":"TV001205"}})"
                                           "\n");
    dir.write("edid.log.serials", "plan pattern TV{:06}\nnext 1203\n");
    const ToolRun run = runTool({"station", kEdidSample, "--port", (dir.path() / "none").string(),
                                 "--serial-pattern", "TV{:06}", "--log", log.string()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("TV001205"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--first 1206"), std::string::npos) << run.err;
    // Started past the last serial used, it runs until Ctrl+C.
    StationProcess past({kEdidSample, "--port", (dir.path() / "none").string(), "--serial-pattern",
                         "TV{:06}", "--first", "1206", "--log", log.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(past.stopWith(SIGINT), 0) << past.err();
}

}  // namespace
}  // namespace tarvel::test

namespace tarvel::test {
namespace {

// --on-result: the user's command runs with the result in its environment; a port name
// full of shell syntax reaches the command as a value, never as part of its text.
TEST(Station, OnResultGetsTheResultInItsEnvironmentOnly) {
    TempDir dir;
    const std::string port = (dir.path() / "d;touch $(echo pwned)").string();
    const auto results = dir.path() / "results";
    auto sim = displayAt(dir, port);
    StationProcess station({kEdidSample, "--port", port, "--json", "--time-scale", "0.05",
                            "--on-result",
                            "env | grep ^TARVEL_RESULT_ >> '" + results.string() + "'"});
    ASSERT_TRUE(station.waitFor([&](const auto&) {
        return readWhole(results).find("TARVEL_RESULT_SERIAL") != std::string::npos;
    })) << station.err();
    EXPECT_EQ(station.stopWith(SIGINT), 0);
    const std::string text = readWhole(results);
    EXPECT_NE(text.find("TARVEL_RESULT_PORT=" + port + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TARVEL_RESULT_OUTCOME=success\n"), std::string::npos) << text;
    EXPECT_NE(text.find("TARVEL_RESULT_EXIT_STATUS=0\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

// The user's command holds none of the station's ports: one display's command runs while
// the other port is in the middle of its update, and that port's device is not among the
// command's open files (it would keep the port, lock and all, from the station's next open).
TEST(Station, OnResultCommandHoldsNoPort) {
    TempDir dir;
    const std::string quick = (dir.path() / "quick").string();
    const std::string slow = (dir.path() / "slow").string();
    const auto files = dir.path() / "files";
    nlohmann::json slowDisplay = kGoodDisplay;
    slowDisplay["eraseMs"] = 20000;
    StationProcess station({kMainSample, "--port", quick, "--port", slow, "--json", "--time-scale",
                            kScale, "--on-result",
                            "readlink /proc/$$/fd/* >> '" + files.string() + "'; echo end >> '" +
                                files.string() + "'"});
    auto slowSim = displayAt(dir, slow, slowDisplay);
    ASSERT_TRUE(station.waitFor([&](const auto& e) {
        return countOf(e, slow, "station", "appeared");
    })) << station.err();
    auto quickSim = displayAt(dir, quick, {{"start", "on"}, {"modelName", "TVL-5500"}});
    ASSERT_TRUE(station.waitFor([&](const auto&) {
        return readWhole(files).find("end") != std::string::npos;
    })) << station.err();
    ASSERT_EQ(countOf(station.events(), slow, "display"), 0u) << "the slow update was over";
    const std::string open = readWhole(files);
    EXPECT_EQ(open.find(slowSim->portPath() + "\n"), std::string::npos) << open;
}

}  // namespace
}  // namespace tarvel::test
