// Discovery against simulated displays on real pseudo-terminals.
#include "link/discovery.h"

#include <gtest/gtest.h>

#include "tests/engine/display_rig.h"

namespace tarvel::test {
namespace {

bool isControlFrame(const Bytes& frame) {
    return !frame.empty() && frame[0] == 0x07;
}

TEST(Discovery, SwitchedOnDisplayIsReadWithoutSwitchingOn) {
    DisplayRig rig({{"start", "on"}, {"modelName", "XY-100"}, {"address", 3}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.session.settings.baudIndex = 0;
    EXPECT_EQ(rig.discover(), DiscoveryFound);
    EXPECT_EQ(rig.session.settings.baudIndex, 2);
    EXPECT_EQ(rig.session.portName, "\\\\.\\COM5");
    EXPECT_EQ(rig.session.identityState, IdentityModelName);
    EXPECT_EQ(rig.session.displayModelId, "XY-100");
    EXPECT_EQ(rig.session.powerCommandStyle, PonStyle);
    EXPECT_EQ(rig.session.answerAddress, 3);
    EXPECT_EQ(rig.session.longSyncAnswer, 0);  // the image is MainFirmwareA
    EXPECT_EQ(rig.session.scanNumber, 0);
    EXPECT_EQ(rig.countWrites(makeControlQuery("PON")), 0u);
    EXPECT_EQ(rig.countWrites(makeControlSet("POW", 1)), 0u);
    EXPECT_GE(rig.msBetweenWrites(makeControlQuery("RPO"), makeControlQuery("MNA")), 500.0);
    EXPECT_EQ(rig.observer.maximum, 6);
}

struct SwitchOnCase {
    const char* powerQuery;
    const char* imageModel;
    Bytes switchOnFrame;
    std::uint8_t style;
    double waitMs;
};

class DiscoverySwitchOn : public ::testing::TestWithParam<SwitchOnCase> {};

TEST_P(DiscoverySwitchOn, SwitchesOnAndWaitsBeforeTheModelName) {
    const SwitchOnCase& c = GetParam();
    DisplayRig rig(
        nlohmann::json{{"start", "off"}, {"powerQuery", c.powerQuery}, {"bootMs", 3000}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.session.image.modelName = c.imageModel;
    EXPECT_EQ(rig.discover(), DiscoveryFound);
    EXPECT_EQ(rig.session.powerCommandStyle, c.style);
    EXPECT_EQ(rig.session.identityState, IdentityModelName);
    EXPECT_EQ(rig.countWrites(c.switchOnFrame), 1u);
    const double waited = rig.msBetweenWrites(c.switchOnFrame, makeControlQuery("MNA"));
    EXPECT_GE(waited, c.waitMs);
    EXPECT_LT(waited, c.waitMs + 3000);  // the 200-byte read after it ends soon
}

INSTANTIATE_TEST_SUITE_P(
    Styles, DiscoverySwitchOn,
    ::testing::Values(SwitchOnCase{"rpo", "TVL-5500", makeControlQuery("PON"), PonStyle, 10000},
                      SwitchOnCase{"rpo", "QRT4402", makeControlQuery("PON"), PonStyle, 12000},
                      SwitchOnCase{"pow", "TVL-5500", makeControlSet("POW", 1), PowStyle, 10000}));

TEST(Discovery, DisplayInItsLoaderIsFoundWithoutControlFrames) {
    DisplayRig rig(nlohmann::json{{"start", "loader"}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    EXPECT_EQ(rig.discover(), DiscoveryFound);
    EXPECT_EQ(rig.session.identityState, IdentityNoModelName);
    EXPECT_EQ(rig.session.longSyncAnswer, 1);
    EXPECT_EQ(rig.session.displayModelId, "MD-XC70KKQ");
    EXPECT_EQ(rig.countWrites(loader::identify()), 1u);
    EXPECT_EQ(rig.countWrites(loader::restart()), 0u);
    for (const Bytes& w : rig.writes()) EXPECT_FALSE(isControlFrame(w));
}

// A loader that does not acknowledge the identify frame is found by its answer to the
// restart frame; for MainFirmwareB images discovery then gives the restart 10 s.
TEST(Discovery, LoaderFoundThroughTheRestartFrame) {
    DisplayRig rig(nlohmann::json{{"start", "loader"},
                                  {"faults", {{{"frame", "identify"}, {"action", "ignore"}}}}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.session.image.kind = MainFirmwareB;
    const auto started = rig.clock.now();
    EXPECT_EQ(rig.discover(), DiscoveryFound);
    const double tookMs =
        std::chrono::duration<double, std::milli>(rig.clock.now() - started).count() /
        rig.clock.scale();
    EXPECT_EQ(rig.session.identityState, IdentityNoModelName);
    EXPECT_EQ(rig.session.longSyncAnswer, 1);
    EXPECT_EQ(rig.countWrites(loader::identify()), 1u);
    EXPECT_EQ(rig.countWrites(loader::restart()), 1u);
    EXPECT_GE(tookMs, 10000.0);
}

TEST(Discovery, MissingModelNameStillFindsTheDisplay) {
    DisplayRig rig({{"start", "on"}, {"answersModelName", false}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.session.image.kind = MainFirmwareB;
    EXPECT_EQ(rig.discover(), DiscoveryFound);
    EXPECT_EQ(rig.session.identityState, IdentityNoModelName);
    EXPECT_EQ(rig.session.displayModelId, "MD-XC70KKQ");
    EXPECT_EQ(rig.session.longSyncAnswer, 1);
    EXPECT_EQ(rig.countWrites(makeControlQuery("MNA")), 2u);
}

TEST(Discovery, ModelNameIsCleaned) {
    DisplayRig rig({{"start", "on"},
                    {"modelName",
                     "AB 1\x01"
                     "2"}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    EXPECT_EQ(rig.discover(), DiscoveryFound);
    EXPECT_EQ(rig.session.displayModelId, "AB 1 2");
}

struct SilentCase {
    bool vcom;
    double passGapMs;  // from the first "RPO" to the second
};

class DiscoverySilentPort : public ::testing::TestWithParam<SilentCase> {};

TEST_P(DiscoverySilentPort, TwoUnansweredPassesFindNothing) {
    DisplayRig rig({{"start", "on"}, {"powerLossAfterFrames", 0}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.session.vcomMode = GetParam().vcom;
    EXPECT_EQ(rig.discover(), DiscoveryNotFound);
    EXPECT_EQ(rig.session.scanNumber, 0);
    EXPECT_EQ(rig.countWrites(makeControlQuery("RPO")), 2u);
    EXPECT_EQ(rig.countWrites(makeControlQuery("POW")), 2u);
    EXPECT_EQ(rig.countWrites(makeControlSet("RTP", 1)), GetParam().vcom ? 1u : 0u);
    EXPECT_EQ(rig.countWrites(makeControlQuery("MNA")), 0u);
    EXPECT_GE(rig.msBetweenWrites(makeControlQuery("POW"), makeControlQuery("RPO")),
              GetParam().passGapMs);
}

INSTANTIATE_TEST_SUITE_P(Links, DiscoverySilentPort,
                         ::testing::Values(SilentCase{false, 250}, SilentCase{true, 8000}));

// A resolver that maps every COM number to a device that is not there, except those given.
PortResolver::Overrides onlyThesePorts(const PortResolver::Overrides& present) {
    PortResolver::Overrides all;
    for (int n = 1; n <= 127; ++n) all[n] = "/nonexistent/tarvel-port-" + std::to_string(n);
    for (const auto& [n, device] : present) all[n] = device;
    return all;
}

// Discovery searching COM1 .. COM127 (port index 0), with a trace of every port it opened.
struct SearchRig {
    explicit SearchRig(const PortResolver::Overrides& present = {})
        : system(PortResolver(onlyThesePorts(present))) {
        session.settings.portIndex = 0;
    }

    SystemPortOpener system;
    TraceLog trace;
    TracingPortOpener opener{system, trace};
    SystemClock clock{kTimeScale};
    RecordingObserver observer;
    UpdateSession session;
    Discovery discovery{session, opener, clock, observer};
};

TEST(DiscoverySearch, ProbesPortsInOrderUntilTheDisplay) {
    TempDir dir;
    SimProcess silent(simArguments(dir, {{"powerLossAfterFrames", 0}}, kTimeScale));
    SimProcess display(simArguments(dir, {{"start", "on"}, {"modelName", "XY-100"}}, kTimeScale));
    ASSERT_TRUE(silent.started() && display.started());
    SearchRig rig({{2, silent.portPath()}, {3, display.portPath()}});

    EXPECT_EQ(rig.discovery.run(), DiscoveryFound);
    EXPECT_EQ(rig.session.portName, "\\\\.\\COM3");
    EXPECT_EQ(rig.session.displayModelId, "XY-100");
    EXPECT_EQ(rig.session.scanNumber, 0);
    EXPECT_EQ(rig.observer.maximum, 256);
    EXPECT_EQ(rig.observer.position, 6);  // two steps for each of three ports
    std::vector<std::string> opened;
    for (const TraceEvent& e : rig.trace.events())
        if (e.kind == TraceEvent::Kind::Open || e.kind == TraceEvent::Kind::OpenFailed)
            if (opened.empty() || opened.back() != e.portName) opened.push_back(e.portName);
    EXPECT_EQ(opened, (std::vector<std::string>{"\\\\.\\COM1", "\\\\.\\COM2", "\\\\.\\COM3"}));
}

TEST(DiscoverySearch, NothingOnAnyPortEndsAfterCom127) {
    SearchRig rig;
    EXPECT_EQ(rig.discovery.run(), DiscoveryNotFound);
    EXPECT_EQ(rig.session.scanNumber, 0);
    EXPECT_EQ(rig.session.portName, "\\\\.\\COM128");
    EXPECT_EQ(rig.observer.position, 256);
    auto events = rig.trace.events();
    ASSERT_EQ(events.size(), 127u);
    EXPECT_EQ(events.front().portName, "\\\\.\\COM1");
    EXPECT_EQ(events.back().portName, "\\\\.\\COM127");
    EXPECT_TRUE(rig.discovery.openFailures().empty());  // absent ports are no failures
}

TEST(Discovery, TickWhileBusyDoesNothing) {
    SearchRig rig;
    rig.session.probeBusy = true;
    rig.discovery.open();
    EXPECT_EQ(rig.discovery.probePort(), DiscoveryPending);
    EXPECT_EQ(rig.session.scanNumber, 0);
    EXPECT_TRUE(rig.trace.events().empty());
    rig.session.probeBusy = false;
    EXPECT_EQ(rig.discovery.probePort(), DiscoveryPending);
    EXPECT_EQ(rig.session.scanNumber, 1);
    EXPECT_FALSE(rig.session.probeBusy);
}

}  // namespace
}  // namespace tarvel::test
