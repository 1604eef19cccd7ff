// The results page's power-on frames.
#include "link/power_on.h"

#include <gtest/gtest.h>

#include "tests/engine/display_rig.h"

namespace tarvel::test {
namespace {

TEST(PowerOn, SendsPowThenPonHalfASecondApartAndReadsNothing) {
    DisplayRig rig(nlohmann::json{{"start", "on"}});
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.session.portName = "\\\\.\\COM5";
    EXPECT_TRUE(sendPowerOn(rig.session, rig.opener, rig.clock));

    const Bytes pow{0x07, 0x01, 0x02, 0x50, 0x4F, 0x57, 0x01, 0x08};
    const Bytes pon{0x07, 0x01, 0x01, 0x50, 0x4F, 0x4E, 0x08};
    EXPECT_EQ(rig.writes(), (std::vector<Bytes>{pow, pon}));
    const double gap = rig.msBetweenWrites(pow, pon);
    EXPECT_GE(gap, 500.0);
    EXPECT_LT(gap, 1500.0);
    for (const TraceEvent& e : rig.trace.events()) EXPECT_NE(e.kind, TraceEvent::Kind::Read);
    EXPECT_EQ(rig.trace.events().back().kind, TraceEvent::Kind::Close);
}

TEST(PowerOn, MissingPortSendsNothing) {
    TraceLog trace;
    SystemPortOpener system(PortResolver({{5, "/nonexistent/tarvel-port"}}));
    TracingPortOpener opener(system, trace);
    SystemClock clock(kTimeScale);
    UpdateSession session;
    session.portName = "\\\\.\\COM5";
    EXPECT_FALSE(sendPowerOn(session, opener, clock));
    auto events = trace.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TraceEvent::Kind::OpenFailed);
}

}  // namespace
}  // namespace tarvel::test
