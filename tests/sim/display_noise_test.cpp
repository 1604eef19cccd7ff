// Whatever arrives on the line, the state machine keeps its footing.
#include <gtest/gtest.h>

#include <random>

#include "tests/sim/sim_frames.h"

namespace tarvel::sim::test {
namespace {

// Random bytes mixed with real frames, in every mode: nothing breaks, and the display
// still answers a whole frame once the line has paused.
TEST(DisplayNoise, RandomStreamsNeverDerailTheDisplay) {
    std::mt19937 random(12345);
    const std::vector<Bytes> frames{loader::check(),
                                    loader::sync(),
                                    loader::endOfIsp(),
                                    loader::erase(),
                                    firmwareBlock(0x100, pattern(40)),
                                    makeControlSet("URT", 0),
                                    makeControlQuery("RPO"),
                                    makeControlQuery("MNA"),
                                    ispRecord(0x500),
                                    loader::restart()};
    for (StartState start : {StartState::PoweredOff, StartState::PoweredOn, StartState::Loader}) {
        Scenario s = scenarioStarting(start);
        s.anySpeed = true;
        Bench bench(s);
        for (int round = 0; round < 2000; ++round) {
            Bytes chunk(random() % 24);
            for (auto& b : chunk) b = static_cast<std::uint8_t>(random());
            if (random() % 3 == 0) chunk = cat({chunk, frames[random() % frames.size()]});
            bench.send(chunk);
            if (random() % 5 == 0) bench.wait(200 + random() % 5000);
            bench.heard();
        }
        bench.wait(10000);
        Bytes probe = bench.report().mode == "normal" ? makeControlQuery("RPO") : loader::check();
        EXPECT_FALSE(bench.send(probe).empty()) << "mode " << bench.report().mode;
    }
}

}  // namespace
}  // namespace tarvel::sim::test
