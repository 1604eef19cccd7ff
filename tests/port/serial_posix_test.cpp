#include "link/port/serial_posix.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "tests/support/port_fixtures.h"
#include "tests/support/pty_pair.h"
#include "tests/support/timed_read.h"

namespace tarvel {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::ReadEndCase;
using test::TimedRead;
using test::timedRead;

milliseconds since(steady_clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
}

class SerialPosix : public ::testing::Test {
  protected:
    std::unique_ptr<SerialPort> openHost(const SerialTimeouts& timeouts) {
        OpenResult opened = openPosixPort(pty.slavePath(), clock);
        EXPECT_TRUE(opened.port) << opened.reason;
        if (!opened.port) return nullptr;
        EXPECT_TRUE(opened.port->setLine(115200));
        EXPECT_TRUE(opened.port->setTimeouts(timeouts));
        return std::move(opened.port);
    }
    test::PtyPair pty;
    SystemClock clock;
};

class SerialPosixReadEnds : public SerialPosix,
                            public ::testing::WithParamInterface<ReadEndCase> {};

TEST_P(SerialPosixReadEnds, AsItsTimeoutsSay) {
    const ReadEndCase& c = GetParam();
    auto port = openHost(c.timeouts);
    ASSERT_TRUE(port);
    if (!c.sent.empty()) pty.send(c.sent);
    test::expectReadEnds(*port, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialPosixReadEnds, ::testing::ValuesIn(test::kReadEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPosix, IntervalRestartsWithEveryByte) {
    auto port = openHost({150, 0, 10000, 0, 0});
    ASSERT_TRUE(port);
    std::thread display([this] {
        for (std::uint8_t b = 1; b <= 5; ++b) {
            pty.send({b});
            std::this_thread::sleep_for(milliseconds(40));
        }
    });
    const TimedRead read = timedRead(*port, 5);
    display.join();
    EXPECT_TRUE(read.result.ok);
    EXPECT_EQ(read.bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
}

TEST_F(SerialPosix, TotalTimeoutIsScaledByTheClock) {
    // The probe profile's 500 + 3 x 10 ms, compressed ten times.
    SystemClock fast(0.1);
    OpenResult opened = openPosixPort(pty.slavePath(), fast);
    ASSERT_TRUE(opened.port) << opened.reason;
    ASSERT_TRUE(opened.port->setTimeouts({100, 10, 500, 10, 50}));
    const TimedRead read = timedRead(*opened.port, 3);
    EXPECT_TRUE(read.result.ok);
    EXPECT_EQ(read.result.count, 0u);
    EXPECT_GE(read.took, milliseconds(50));
    EXPECT_LT(read.took, milliseconds(400));
}

TEST_F(SerialPosix, ImmediateReadReturnsWhatIsBuffered) {
    auto port = openHost({kImmediateRead, 0, 0, 0, 0});
    ASSERT_TRUE(port);
    const TimedRead empty = timedRead(*port, 3);
    EXPECT_TRUE(empty.result.ok);
    EXPECT_EQ(empty.result.count, 0u);
    EXPECT_LT(empty.took, milliseconds(100));

    pty.send({0x03, 0x0C});
    ASSERT_TRUE(pty.hostInputReady());
    const TimedRead some = timedRead(*port, 3);
    EXPECT_TRUE(some.result.ok);
    EXPECT_EQ(some.bytes, (std::vector<std::uint8_t>{0x03, 0x0C}));
}

TEST_F(SerialPosix, EveryByteValuePassesUnchangedBothWays) {
    auto port = openHost({100, 10, 2000, 10, 1000});
    ASSERT_TRUE(port);
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), std::uint8_t{0});

    EXPECT_EQ(port->write(all), all.size());
    EXPECT_EQ(pty.received(all.size()), all);

    pty.send(all);
    const TimedRead read = timedRead(*port, all.size());
    EXPECT_EQ(read.bytes, all);
}

TEST_F(SerialPosix, WriteGivesUpAtItsTimeoutWhenTheLineIsBlocked) {
    // Nobody reads the master, so the pty's buffer fills: the write returns what fitted.
    auto port = openHost({0, 0, 0, 0, 150});
    ASSERT_TRUE(port);
    const std::vector<std::uint8_t> flood(1 << 20, 0x55);
    const auto start = steady_clock::now();
    const std::size_t written = port->write(flood);
    EXPECT_LT(written, flood.size());
    EXPECT_GE(since(start), milliseconds(140));
    EXPECT_LT(since(start), milliseconds(3000));
}

TEST_F(SerialPosix, PurgeDiscardsPendingInput) {
    auto port = openHost({kImmediateRead, 0, 0, 0, 0});
    ASSERT_TRUE(port);
    pty.send({1, 2, 3, 4});
    ASSERT_TRUE(pty.hostInputReady());
    EXPECT_TRUE(port->purge());
    EXPECT_EQ(timedRead(*port, 4).result.count, 0u);
}

TEST_F(SerialPosix, HangUpEndsAReadWithFailure) {
    auto port = openHost({100, 10, 1000, 0, 0});
    ASSERT_TRUE(port);
    pty.closeMaster();
    EXPECT_FALSE(timedRead(*port, 3).result.ok);
}

TEST_F(SerialPosix, SetLineAppliesTheRate) {
    auto port = openHost({});
    ASSERT_TRUE(port);
    for (std::uint32_t baud : {9600u, 19200u, 38400u, 115200u}) {
        EXPECT_TRUE(port->setLine(baud));
        EXPECT_EQ(pty.hostBaudRate(), baud);
    }
    EXPECT_FALSE(port->setLine(12345));
}

TEST_F(SerialPosix, SecondOpenIsBusyEvenForRoot) {
    OpenResult first = openPosixPort(pty.slavePath(), clock);
    ASSERT_TRUE(first.port) << first.reason;
    OpenResult second = openPosixPort(pty.slavePath(), clock);
    EXPECT_FALSE(second.port);
    EXPECT_EQ(second.error, OpenError::Busy);
    EXPECT_NE(second.reason.find(pty.slavePath()), std::string::npos) << second.reason;

    first.port.reset();
    EXPECT_TRUE(openPosixPort(pty.slavePath(), clock).port);
}

// The far end of the line reads a little late, as a display's receiver or a simulator on
// a busy machine does: a frame written just before the port closes must still find the
// line at the rate and framing it was written with, whatever the port was set to before.
struct LateReaderCase {
    const char* name;
    speed_t foundRate;
    bool oddFraming;  // 8N2 with line editing, as another program may leave a port
    milliseconds readDelay;
};

class LastFrameBeforeClose : public ::testing::TestWithParam<LateReaderCase> {
  protected:
    struct FarEndView {
        std::vector<std::uint8_t> bytes;
        termios settings{};
        milliseconds late{};  // from the write to the moment the far end looked at the line
    };
    // The port opens at 115200, writes the frame and closes; the far end looks at the line
    // the read delay after the bytes came.
    FarEndView writeAndClose(test::PtyPair& pty, const std::vector<std::uint8_t>& frame) {
        FarEndView view;
        std::atomic<steady_clock::time_point> written{};
        std::thread farEnd([&] {
            if (!pty.hostOutputReady(milliseconds(2000))) return;
            std::this_thread::sleep_for(GetParam().readDelay);
            view.settings = pty.hostSettings();
            view.late = since(written.load());
            view.bytes = pty.received(frame.size());
        });
        SystemClock clock;
        {
            OpenResult opened = openPosixPort(pty.slavePath(), clock);
            EXPECT_TRUE(opened.port) << opened.reason;
            if (opened.port && opened.port->setLine(115200)) {
                written = steady_clock::now();
                EXPECT_EQ(opened.port->write(frame), frame.size());
            }
        }
        farEnd.join();
        return view;
    }
};

TEST_P(LastFrameBeforeClose, LeavesAtTheRateItWasWrittenWith) {
    const LateReaderCase& c = GetParam();
    test::PtyPair pty;
    termios found = pty.hostSettings();
    ::cfsetispeed(&found, c.foundRate);
    ::cfsetospeed(&found, c.foundRate);
    if (c.oddFraming) {
        found.c_cflag |= CSTOPB;
        found.c_lflag |= ICANON;
    }
    pty.setHostSettings(found);
    const std::vector<std::uint8_t> powerOn{0x07, 0x01, 0x01, 0x50, 0x4F, 0x4E, 0x08};

    // A far end that a busy machine kept from looking for longer than intended shows
    // nothing; such an exchange is tried again.
    const milliseconds intended = c.readDelay + milliseconds(5);
    FarEndView view;
    for (int attempt = 0; attempt < 10; ++attempt) {
        view = writeAndClose(pty, powerOn);
        if (view.late <= intended) break;
    }
    if (view.late > intended) GTEST_SKIP() << "the far end never looked in time";
    EXPECT_EQ(view.bytes, powerOn);
    EXPECT_EQ(::cfgetospeed(&view.settings), B115200);
    EXPECT_EQ(view.settings.c_cflag & (CSIZE | CSTOPB | PARENB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(view.settings.c_lflag & ICANON, 0u);
    EXPECT_TRUE(test::sameSettings(pty.hostSettings(), found));
}

INSTANTIATE_TEST_SUITE_P(
    FarEnds, LastFrameBeforeClose,
    ::testing::Values(LateReaderCase{"AtOnceAfterAPortAt9600", B9600, false, milliseconds(0)},
                      LateReaderCase{"TenMillisecondsLateAfterAPortAt9600", B9600, false,
                                     milliseconds(10)},
                      LateReaderCase{"TenMillisecondsLateAfterAPortAt38400In8N2", B38400, true,
                                     milliseconds(10)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialPosixOpen, ErrorsNameTheDeviceAndTheCause) {
    SystemClock clock;
    const OpenResult missing = openPosixPort("/dev/no-such-serial-port", clock);
    EXPECT_FALSE(missing.port);
    EXPECT_EQ(missing.error, OpenError::NotFound);
    EXPECT_NE(missing.reason.find("/dev/no-such-serial-port"), std::string::npos);
    EXPECT_NE(missing.reason.find("No such file"), std::string::npos) << missing.reason;

    const OpenResult notSerial = openPosixPort("/dev/null", clock);
    EXPECT_FALSE(notSerial.port);
    EXPECT_EQ(notSerial.error, OpenError::Other);
    EXPECT_NE(notSerial.reason.find("/dev/null"), std::string::npos);
}

}  // namespace
}  // namespace tarvel

#endif  // _WIN32
