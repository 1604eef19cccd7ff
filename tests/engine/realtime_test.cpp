// One main firmware update in real time (time scale 1), with the protocol's pauses
// checked in the trace. Takes about ten seconds. No pause may end early: the time between
// the writes around it, stamped as the engine writes, bounds it from below. That it is no
// longer than specified shows in the pauses the engine asked its clock for; the real time
// is bounded only loosely, since a loaded machine runs late.
#include <gtest/gtest.h>

#include "tests/engine/display_rig.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

// How much later than its specified length a pause may end in real time: a hang guard.
constexpr double kHangSlackMs = 2000;

struct Pause {
    const char* name;
    Bytes after;
    Bytes before;
    double ms;  // the specified pauses between the two writes
};

TEST(Realtime, MainFirmwareUpdateKeepsThePauses) {
    DisplayRig rig(nlohmann::json{{"start", "on"}, {"eraseMs", 300}}, 1.0);
    ASSERT_TRUE(rig.started()) << rig.sim().startError();
    rig.useImage(MainFirmwareB, mainFirmwareHex(0x00020000, patternBytes(2048)));
    ASSERT_EQ(rig.discover(), DiscoveryFound);

    const auto started = rig.clock.now();
    ASSERT_EQ(rig.update(), ResultSuccess);
    auto events = rig.trace.events();
    auto firstUpdateOpen = std::find_if(events.begin(), events.end(), [&](const TraceEvent& e) {
        return e.kind == TraceEvent::Kind::Open && e.at > started;
    });
    ASSERT_NE(firstUpdateOpen, events.end());
    const double startWait =
        std::chrono::duration<double, std::milli>(firstUpdateOpen->at - started).count();
    EXPECT_GE(startWait, 1500.0);
    EXPECT_EQ(rig.pausesAskedMs(started, firstUpdateOpen->at), 1500.0);
    EXPECT_LT(startWait, 1500.0 + kHangSlackMs);

    Bytes firstBlockPrefix{0x03, 0x10, 0xED};
    Bytes firstBlock;
    for (const Bytes& w : rig.writes())
        if (w.size() > 15 &&
            std::equal(firstBlockPrefix.begin(), firstBlockPrefix.end(), w.begin()))
            firstBlock = w;
    ASSERT_FALSE(firstBlock.empty());

    const Pause pauses[] = {
        // The URT answer read ends when its 8 bytes are in; 10 ms before the reopen.
        {"update mode to sync", makeControlSet("URT", 0), loader::sync(), 10 + 500},
        {"sync to stay", loader::sync(), loader::stay(), 100},
        {"after ISP code", loader::endOfIsp(), loader::eraseInfo(), 500},
        {"erase", loader::erase(), firstBlock, 1000 + 1000},
        {"before restart", firstBlock, loader::restart(), 500},
    };
    for (const Pause& p : pauses) {
        SCOPED_TRACE(p.name);
        const auto times = rig.writeTimes(p.after, p.before);
        ASSERT_TRUE(times);
        const double ms = rig.msBetweenWrites(p.after, p.before);
        EXPECT_GE(ms, p.ms);
        EXPECT_EQ(rig.pausesAskedMs(times->first, times->second), p.ms);
        EXPECT_LT(ms, p.ms + kHangSlackMs);
    }
}

}  // namespace
}  // namespace tarvel::test
