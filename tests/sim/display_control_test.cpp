// The simulated display's control firmware, driven directly (no line).
#include <gtest/gtest.h>

#include <string>

#include "tests/sim/sim_frames.h"

namespace tarvel::sim::test {
namespace {

struct ControlCase {
    const char* name;
    StartState start;
    PowerQueryStyle style;
    Bytes frame;
    Bytes answer;  // empty: no answer at all
};

class ControlAnswers : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlAnswers, MatchWhatTheHostJudges) {
    const ControlCase& c = GetParam();
    Scenario s = scenarioStarting(c.start);
    s.powerQuery = c.style;
    Bench bench(s);
    EXPECT_EQ(bench.send(c.frame), c.answer);
}

const Bytes kRpo = makeControlQuery("RPO");
const Bytes kPow = makeControlQuery("POW");
using S = StartState;
using P = PowerQueryStyle;

INSTANTIATE_TEST_SUITE_P(
    Display, ControlAnswers,
    ::testing::Values(
        ControlCase{"RpoOn", S::PoweredOn, P::Both, kRpo, {7, 1, 0, 'R', 'P', 'O', 0, 8}},
        ControlCase{"RpoStandby", S::PoweredOff, P::Both, kRpo, {7, 1, 0, 'R', 'P', 'O', 1, 8}},
        ControlCase{"PowOn", S::PoweredOn, P::Both, kPow, {7, 1, 0, 'P', 'O', 'W', 1, 8}},
        ControlCase{"PowStandby", S::PoweredOff, P::Both, kPow, {7, 1, 0, 'P', 'O', 'W', 0, 8}},
        ControlCase{"RpoNotUnderstood", S::PoweredOff, P::PowOnly, kRpo, {}},
        ControlCase{"PowNotUnderstood", S::PoweredOff, P::RpoOnly, kPow, {}},
        ControlCase{"PonNotUnderstood", S::PoweredOff, P::PowOnly, makeControlQuery("PON"), {}},
        ControlCase{"PowSetNotUnderstood", S::PoweredOff, P::RpoOnly, makeControlSet("POW", 1), {}},
        ControlCase{"PonUnderstood",
                    S::PoweredOff,
                    P::RpoOnly,
                    makeControlQuery("PON"),
                    {7, 1, 0, 'P', 'O', 'N', 1, 8}},
        ControlCase{"PowSetUnderstood",
                    S::PoweredOff,
                    P::PowOnly,
                    makeControlSet("POW", 1),
                    {7, 1, 0, 'P', 'O', 'W', 1, 8}},
        ControlCase{"ModelNameInStandby", S::PoweredOff, P::Both, makeControlQuery("MNA"), {}},
        ControlCase{"UpdateInStandby", S::PoweredOff, P::Both, makeControlSet("URT", 0), {}},
        ControlCase{"Rtp", S::PoweredOn, P::Both, makeControlSet("RTP", 1), {}},
        ControlCase{"UnknownLetters", S::PoweredOn, P::Both, makeControlQuery("XYZ"), {}},
        ControlCase{"UpdateRequest",
                    S::PoweredOn,
                    P::Both,
                    makeControlSet("URT", 0),
                    {7, 1, 0, 'U', 'R', 'T', 0, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayControl, RpoAnswerCarriesTheDisplaysAddress) {
    Scenario s = scenarioStarting(StartState::PoweredOn);
    s.address = 3;
    Bench bench(s);
    EXPECT_EQ(bench.send(kRpo), (Bytes{7, 3, 0, 'R', 'P', 'O', 0, 8}));
}

TEST(DisplayControl, ModelNameIsThirteenCharactersPaddedWithSpaces) {
    struct Case {
        std::string configured;
        std::string reported;
    };
    for (const Case& c :
         {Case{"AB-123", "AB-123       "}, Case{"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLM"}}) {
        Scenario s = scenarioStarting(StartState::PoweredOn);
        s.modelName = c.configured;
        Bench bench(s);
        Bytes answer = bench.send(makeControlQuery("MNA"));
        ASSERT_TRUE(isModelNameAnswer(answer)) << c.configured;
        EXPECT_EQ(std::string(answer.begin() + 6, answer.begin() + 19), c.reported);
        EXPECT_EQ(std::string(answer.begin() + 3, answer.begin() + 6), "MNA");
    }
}

TEST(DisplayControl, ModelNameCanBeWithheld) {
    Scenario s = scenarioStarting(StartState::PoweredOn);
    s.answersModelName = false;
    Bench bench(s);
    EXPECT_TRUE(bench.send(makeControlQuery("MNA")).empty());
}

// PON and POW set 1 both switch on; the display is deaf while it boots, then answers.
TEST(DisplayControl, SwitchOnBootsBeforeItAnswersAgain) {
    for (const Bytes& on : {makeControlQuery("PON"), makeControlSet("POW", 1)}) {
        Scenario s = scenarioStarting(StartState::PoweredOff);
        s.bootMs = 1000;
        Bench bench(s);
        EXPECT_EQ(bench.send(on).size(), 8u);
        EXPECT_TRUE(bench.send(makeControlQuery("MNA")).empty());
        bench.wait(1000);
        EXPECT_TRUE(isModelNameAnswer(bench.send(makeControlQuery("MNA"))));
        EXPECT_EQ(bench.send(kRpo), (Bytes{7, 1, 0, 'R', 'P', 'O', 0, 8}));
        EXPECT_EQ(bench.report().powerOnFrames, 1u);
    }
}

TEST(DisplayControl, PowSetZeroSwitchesOff) {
    Bench bench(scenarioStarting(StartState::PoweredOn));
    bench.send(makeControlSet("POW", 0));
    EXPECT_EQ(bench.send(kPow), (Bytes{7, 1, 0, 'P', 'O', 'W', 0, 8}));
    EXPECT_FALSE(bench.report().powered);
}

// After "URT" the loader is listening: loader frames are answered, and a control frame
// read as a loader frame fails its checksum, which is how a host sees NAK to "RPO".
TEST(DisplayControl, UpdateRequestHandsOverToTheLoader) {
    Bench bench(scenarioStarting(StartState::PoweredOn));
    bench.send(makeControlSet("URT", 0));
    EXPECT_EQ(bench.report().mode, "loader");
    EXPECT_EQ(bench.send(loader::check()), ackBytes());
    EXPECT_EQ(bench.send(kRpo), nakBytes());
}

struct SpeedCase {
    const char* name;
    StartState start;
    bool anySpeed;
    std::uint32_t baud;
    bool answered;
};

class SpeedRule : public ::testing::TestWithParam<SpeedCase> {};

// The control firmware listens at 19200, the loader at 115200; anything else is noise.
TEST_P(SpeedRule, FramesAtAnotherSpeedAreNoise) {
    const SpeedCase& c = GetParam();
    Scenario s = scenarioStarting(c.start);
    s.anySpeed = c.anySpeed;
    Bench bench(s);
    Bytes frame = c.start == StartState::Loader ? loader::check() : kRpo;
    EXPECT_EQ(!bench.send(frame, c.baud).empty(), c.answered);
    auto heard = bench.heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front().name,
              c.answered ? (c.start == StartState::Loader ? "check" : "RPO") : "noise");
}

INSTANTIATE_TEST_SUITE_P(
    Display, SpeedRule,
    ::testing::Values(SpeedCase{"ControlAtControlSpeed", S::PoweredOn, false, 19200, true},
                      SpeedCase{"ControlAtLoaderSpeed", S::PoweredOn, false, 115200, false},
                      SpeedCase{"LoaderAtLoaderSpeed", S::Loader, false, 115200, true},
                      SpeedCase{"LoaderAtControlSpeed", S::Loader, false, 19200, false},
                      SpeedCase{"AnySpeedControl", S::PoweredOn, true, 115200, true},
                      SpeedCase{"AnySpeedLoader", S::Loader, true, 9600, true},
                      SpeedCase{"UnknownSpeedIsHeard", S::PoweredOn, false, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The results page switches the display on at 115200: not understood, but counted.
TEST(DisplayControl, PowerOnFramesAtTheWrongSpeedAreCounted) {
    Bench bench(scenarioStarting(StartState::PoweredOn));
    EXPECT_TRUE(bench.send(makeControlSet("POW", 1), 115200).empty());
    bench.wait(500);
    EXPECT_TRUE(bench.send(makeControlQuery("PON"), 115200).empty());
    bench.heard();
    DisplayReport r = bench.report();
    EXPECT_EQ(r.powerOnFramesAtWrongSpeed, 2u);
    EXPECT_EQ(r.powerOnFrames, 0u);
    EXPECT_EQ(r.noiseBytes, 15u);
}

}  // namespace
}  // namespace tarvel::sim::test
