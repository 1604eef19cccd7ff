// Scenario files: every knob is read, and a mistake is reported rather than ignored.
#include <gtest/gtest.h>

#include "sim/scenario.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel::sim {
namespace {

TEST(Scenario, EmptyObjectGivesTheDefaults) {
    ScenarioResult r = parseScenario("{}");
    ASSERT_TRUE(r.scenario) << r.error;
    EXPECT_EQ(r.scenario->start, StartState::PoweredOff);
    EXPECT_EQ(r.scenario->controlBaud, 19200u);
    EXPECT_EQ(r.scenario->loaderBaud, 115200u);
    EXPECT_FALSE(r.scenario->anySpeed);
}

TEST(Scenario, EveryKnobIsRead) {
    ScenarioResult r = parseScenario(R"({
        "start": "loader", "modelName": "XY-100", "serial": "S1", "answersModelName": false,
        "powerQuery": "pow", "address": 3, "powerLossAfterFrames": 7,
        "answerDelayMs": 5, "bootMs": 6, "restartMs": 7, "eraseMs": 8, "flashWriteMs": 9,
        "blockWriteMs": 10, "receiveGapMs": 11, "controlBaud": 9600, "loaderBaud": 38400,
        "anySpeed": true,
        "faults": [{"frame": "firmware-block", "action": "nak", "index": 2, "times": 3},
                   {"frame": "MNA", "action": "corrupt", "byte": 6, "xor": 1},
                   {"frame": "*", "action": "garbage", "bytes": "AA 55"}]})");
    ASSERT_TRUE(r.scenario) << r.error;
    const Scenario& s = *r.scenario;
    EXPECT_EQ(s.start, StartState::Loader);
    EXPECT_EQ(s.modelName, "XY-100");
    EXPECT_EQ(s.serial, "S1");
    EXPECT_FALSE(s.answersModelName);
    EXPECT_EQ(s.powerQuery, PowerQueryStyle::PowOnly);
    EXPECT_EQ(s.address, 3);
    EXPECT_EQ(s.powerLossAfterFrames, 7u);
    EXPECT_EQ((std::vector<double>{s.answerDelayMs, s.bootMs, s.restartMs, s.eraseMs,
                                   s.flashWriteMs, s.blockWriteMs, s.receiveGapMs}),
              (std::vector<double>{5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(s.controlBaud, 9600u);
    EXPECT_EQ(s.loaderBaud, 38400u);
    EXPECT_TRUE(s.anySpeed);
    ASSERT_EQ(s.faults.size(), 3u);
    EXPECT_EQ(s.faults[0].action, FaultAction::Nak);
    EXPECT_EQ(s.faults[0].index, 2u);
    EXPECT_EQ(s.faults[0].times, 3u);
    EXPECT_EQ(s.faults[1].byte, 6u);
    EXPECT_EQ(s.faults[1].xorMask, 1);
    EXPECT_FALSE(s.faults[1].index);
    EXPECT_EQ(s.faults[2].garbage, (Bytes{0xAA, 0x55}));
}

TEST(Scenario, MistakesAreReportedWithTheirCause) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    for (const Case& c :
         {Case{R"({"eraseMS": 5})", "eraseMS"}, Case{R"({"start": "sleeping"})", "start"},
          Case{R"({"eraseMs": -1})", "eraseMs"},
          Case{R"({"faults": [{"frame": "MNA", "action": "explode"}]})", "action"},
          Case{R"({"faults": [{"frame": "MNA", "action": "garbage"}]})", "bytes"},
          Case{R"({"faults": [{"frame": "MNA", "action": "garbage", "bytes": "ABC"}]})", "odd"},
          Case{R"({"faults": [{"action": "nak"}]})", "frame"}, Case{R"([1, 2])", "object"},
          Case{R"({"start": )", "parse"}}) {
        ScenarioResult r = parseScenario(c.json);
        EXPECT_FALSE(r.scenario) << c.json;
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.json << " -> " << r.error;
    }
}

// The example scenarios shipped with the simulator (and named by its documents) load.
TEST(Scenario, ShippedExamplesLoad) {
    std::size_t examples = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(TARVEL_SOURCE_DIR "/resources/scenarios")) {
        ScenarioResult r = loadScenario(file.path());
        EXPECT_TRUE(r.scenario) << file.path() << ": " << r.error;
        ++examples;
    }
    EXPECT_GE(examples, 1u);
    EXPECT_TRUE(std::filesystem::exists(TARVEL_SOURCE_DIR "/resources/scenarios/power_loss.json"));
}

TEST(Scenario, FileThatCannotBeReadIsNamed) {
    tarvel::test::TempDir dir;
    ScenarioResult missing = loadScenario(dir.path() / "none.json");
    EXPECT_FALSE(missing.scenario);
    EXPECT_NE(missing.error.find("none.json"), std::string::npos);
    ScenarioResult good = loadScenario(dir.write("s.json", R"({"start": "on"})"));
    ASSERT_TRUE(good.scenario) << good.error;
    EXPECT_EQ(good.scenario->start, StartState::PoweredOn);
}

}  // namespace
}  // namespace tarvel::sim
