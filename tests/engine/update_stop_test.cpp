// The stop request between frames: what it does before, during and after the flash is
// changed, and what the stoppable ports and clock do once it is made.
#include "link/update_stop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "link/port/system_port_opener.h"
#include "tests/support/pty_pair.h"

namespace tarvel {
namespace {

using namespace std::chrono_literals;

TEST(UpdateStop, OrdinaryRequestStopsOnlyWhileNothingIsAtStake) {
    UpdateStop before;
    EXPECT_TRUE(before.requestBeforeFlash());
    EXPECT_TRUE(before.stopRequested());
    EXPECT_FALSE(before.beginFlashChange());  // the erase is never sent
    EXPECT_FALSE(before.flashChanging());

    UpdateStop during;
    EXPECT_TRUE(during.beginFlashChange());
    EXPECT_FALSE(during.requestBeforeFlash());
    EXPECT_FALSE(during.stopRequested());
    during.requestNow();
    EXPECT_TRUE(during.stopRequested());
    EXPECT_TRUE(during.flashChanging());

    UpdateStop after;
    EXPECT_TRUE(after.beginFlashChange());
    after.endFlashChange();
    EXPECT_TRUE(after.flashWritten());
    EXPECT_TRUE(after.requestBeforeFlash());
    EXPECT_TRUE(after.stopRequested());
}

TEST(UpdateStop, StoppedPortSendsNothingAndAnswersAtOnce) {
    test::PtyPair pty;
    SystemClock clock;
    SystemPortOpener system(PortResolver({{1, pty.slavePath()}}));
    UpdateStop stop;
    StoppablePortOpener opener(system, stop);
    OpenResult opened = opener.open("COM1", clock);
    ASSERT_TRUE(opened.port) << opened.reason;
    ASSERT_TRUE(opened.port->setLine(115200));
    ASSERT_TRUE(opened.port->setTimeouts({10000, 0, 10000, 0, 1000}));
    const std::vector<std::uint8_t> frame{0x03, 0x0A, 0xF3};
    EXPECT_EQ(opened.port->write(frame), frame.size());
    EXPECT_EQ(pty.received(8), frame);

    stop.requestNow();
    EXPECT_EQ(opened.port->write(frame), 0u);
    EXPECT_TRUE(pty.received(8, 50ms).empty());
    std::vector<std::uint8_t> answer(3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(opened.port->read(answer).ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(opener.open("COM1", clock).port);
}

TEST(UpdateStop, PauseEndsWhenTheStopComes) {
    SystemClock system;
    UpdateStop stop;
    StoppableClock clock(system, stop);
    std::thread requester([&stop] {
        std::this_thread::sleep_for(50ms);
        stop.requestBeforeFlash();
    });
    const auto start = std::chrono::steady_clock::now();
    clock.sleep(Millis(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    requester.join();
}

}  // namespace
}  // namespace tarvel
