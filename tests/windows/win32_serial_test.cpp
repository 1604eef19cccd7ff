// The Win32 serial backend against a real tty: tarvel-pty-peer plays the device on a
// pseudo-terminal that Wine maps as a COM port, so every call goes through the system's
// own serial layer and its timeout rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "link/open_link.h"
#include "link/port/serial_win32.h"
#include "link/port/system_port_opener.h"
#include "tests/support/timed_read.h"
#include "tests/windows/peer_client.h"

namespace tarvel {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

bool runningUnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

using test::TimedRead;
using test::timedRead;

constexpr SerialTimeouts kImmediate{kImmediateRead, 0, 0, 0, 0};

class Win32Serial : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!peer_.connected()) GTEST_SKIP() << peer_.problem();
    }

    std::unique_ptr<SerialPort> open(const SerialTimeouts& timeouts, Clock& clock) {
        OpenResult opened = openWin32Port("\\\\.\\" + peer_.comName(), clock);
        EXPECT_EQ(opened.error, OpenError::None) << opened.reason;
        if (!opened.port) return nullptr;
        EXPECT_TRUE(opened.port->setLine(115200));
        EXPECT_TRUE(opened.port->setTimeouts(timeouts));
        return std::move(opened.port);
    }
    std::unique_ptr<SerialPort> open(const SerialTimeouts& timeouts) {
        return open(timeouts, clock_);
    }

    // Waits until the host's input queue holds count bytes.
    bool waitPending(int count) {
        for (int i = 0; i < 100; ++i) {
            if (peer_.pending() == count) return true;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return false;
    }

    test::PeerClient peer_;
    SystemClock clock_{1.0};
};

TEST_F(Win32Serial, OpensComNameWithOrWithoutDevicePrefix) {
    for (const std::string& name : {"\\\\.\\" + peer_.comName(), peer_.comName()}) {
        OpenResult opened = openWin32Port(name, clock_);
        EXPECT_EQ(opened.error, OpenError::None) << name << ": " << opened.reason;
        EXPECT_NE(opened.port, nullptr) << name;
    }
}

TEST_F(Win32Serial, MissingPortIsNotFound) {
    OpenResult opened = openWin32Port("\\\\.\\COM240", clock_);
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_EQ(opened.error, OpenError::NotFound);
    EXPECT_NE(opened.reason.find("COM240"), std::string::npos) << opened.reason;
}

TEST_F(Win32Serial, PortHeldOpenIsBusy) {
    if (runningUnderWine()) GTEST_SKIP() << "Wine does not enforce exclusive COM access";
    OpenResult first = openWin32Port(peer_.comName(), clock_);
    ASSERT_NE(first.port, nullptr) << first.reason;
    OpenResult second = openWin32Port(peer_.comName(), clock_);
    EXPECT_EQ(second.port, nullptr);
    EXPECT_EQ(second.error, OpenError::Busy);
    EXPECT_NE(second.reason.find("in use"), std::string::npos) << second.reason;
}

// What another program left on the port is there again after the link closed.
TEST_F(Win32Serial, SettingsAsFoundComeBackAtClose) {
    const std::string path = "\\\\.\\" + peer_.comName();
    auto withRawHandle = [&path](auto&& use) {
        HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        use(handle);
        CloseHandle(handle);
    };
    COMMTIMEOUTS left{7, 3, 700, 5, 900};
    withRawHandle([&left](HANDLE handle) {
        DCB dcb{};
        dcb.DCBlength = sizeof(dcb);
        ASSERT_TRUE(GetCommState(handle, &dcb));
        // A pseudo-terminal keeps 8 bits without parity whatever it is asked for.
        dcb.BaudRate = 4800;
        dcb.StopBits = TWOSTOPBITS;
        ASSERT_TRUE(SetCommState(handle, &dcb));
        ASSERT_TRUE(SetCommTimeouts(handle, &left));
    });
    ASSERT_EQ(peer_.line(), "4800 8N2");
    COMMTIMEOUTS kept{};
    withRawHandle([&kept](HANDLE handle) { GetCommTimeouts(handle, &kept); });
    {
        auto port = open({20, 10, 500, 10, 1000});
        ASSERT_TRUE(port);
        EXPECT_EQ(peer_.line(), "115200 8N1");
    }
    EXPECT_EQ(peer_.line(), "4800 8N2");
    // Where the system keeps timeouts between opens (Windows does; Wine keeps them per
    // handle), they are the ones found too.
    COMMTIMEOUTS after{};
    withRawHandle([&after](HANDLE handle) { GetCommTimeouts(handle, &after); });
    EXPECT_EQ(after.ReadIntervalTimeout, kept.ReadIntervalTimeout);
    EXPECT_EQ(after.ReadTotalTimeoutConstant, kept.ReadTotalTimeoutConstant);
    EXPECT_EQ(after.WriteTotalTimeoutConstant, kept.WriteTotalTimeoutConstant);
}

TEST_F(Win32Serial, LineIsEightDataBitsNoParityOneStopBitAtTheGivenRate) {
    OpenResult opened = openWin32Port(peer_.comName(), clock_);
    ASSERT_NE(opened.port, nullptr) << opened.reason;
    for (std::uint32_t baud : {19200u, 9600u, 115200u}) {
        ASSERT_TRUE(opened.port->setLine(baud));
        EXPECT_EQ(peer_.line(), std::to_string(baud) + " 8N1");
    }
}

TEST_F(Win32Serial, WrittenBytesReachTheFarEnd) {
    auto port = open({100, 10, 500, 10, 1000});
    ASSERT_NE(port, nullptr);
    const Bytes frame{0x07, 0x01, 0x01, 0x4D, 0x4E, 0x41, 0x08};
    EXPECT_EQ(port->write(frame), frame.size());
    EXPECT_EQ(peer_.received(64, 300), frame);
}

// The far end sends its bytes at once after a pause: the read ends when all it asked for
// is in, or when the line falls silent for the interval, never at the 5200 ms total.
TEST_F(Win32Serial, ReadEndsWhenAllBytesAreInOrTheLineFallsSilent) {
    struct Case {
        const char* name;
        Bytes sent;
        int delayMs;
        std::size_t wanted;
        long long atLeastMs, underMs;
    };
    const Case cases[] = {
        {"AllRequestedBytesArrived", {0x03, 0x0C, 0xF1}, 150, 3, 100, 2000},
        {"GapAfterTheBytesExceedsTheInterval", {1, 2, 3}, 50, 20, 0, 2500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto port = open({100, 10, 5000, 10, 50});
        ASSERT_NE(port, nullptr);
        peer_.startSend(c.sent, c.delayMs);
        const TimedRead read = timedRead(*port, c.wanted);
        EXPECT_TRUE(read.result.ok);
        EXPECT_EQ(read.bytes, c.sent);
        EXPECT_GE(read.took.count(), c.atLeastMs);
        EXPECT_LT(read.took.count(), c.underMs);
        EXPECT_TRUE(peer_.finishSend());
    }
}

// Nothing arrives: the read ends after constant + n x multiplier, reporting success with
// no bytes. A compressed clock compresses that wait with the same rule.
TEST_F(Win32Serial, SilentReadEndsAfterTheTotalTimeout) {
    struct Case {
        double scale;
        long long expectedMs;
    };
    for (const Case& c : {Case{1.0, 530}, Case{0.2, 106}}) {
        SystemClock clock(c.scale);
        auto port = open({100, 10, 500, 10, 50}, clock);
        ASSERT_NE(port, nullptr);
        const TimedRead read = timedRead(*port, 3);
        EXPECT_TRUE(read.result.ok) << "scale " << c.scale;
        EXPECT_EQ(read.result.count, 0u) << "scale " << c.scale;
        EXPECT_GE(read.took.count(), c.expectedMs * 9 / 10) << "scale " << c.scale;
        EXPECT_LT(read.took.count(), c.expectedMs * 2 + 200) << "scale " << c.scale;
    }
}

TEST_F(Win32Serial, TotalTimeoutEndsAReadWhoseBytesKeepTrickling) {
    auto port = open({200, 0, 300, 10, 50});
    ASSERT_NE(port, nullptr);
    peer_.startSend(Bytes(20, 0x55), 0, 50);
    const TimedRead read = timedRead(*port, 20);
    EXPECT_TRUE(read.result.ok);
    EXPECT_GE(read.bytes.size(), 2u);
    EXPECT_LT(read.bytes.size(), 15u);
    EXPECT_GE(read.took.count(), 250);
    EXPECT_LT(read.took.count(), 900);
    EXPECT_TRUE(peer_.finishSend());
}

TEST_F(Win32Serial, ImmediateReadReturnsAtOnceWithWhatIsBuffered) {
    // A compressed clock must leave the all-bits-set interval as it is.
    SystemClock clock(0.5);
    auto port = open(kImmediate, clock);
    ASSERT_NE(port, nullptr);
    TimedRead read = timedRead(*port, 16);
    EXPECT_TRUE(read.result.ok);
    EXPECT_EQ(read.result.count, 0u);
    EXPECT_LT(read.took.count(), 300);

    peer_.startSend({9, 8, 7, 6});
    ASSERT_TRUE(peer_.finishSend());
    ASSERT_TRUE(waitPending(4));
    read = timedRead(*port, 16);
    EXPECT_TRUE(read.result.ok);
    EXPECT_EQ(read.bytes, (Bytes{9, 8, 7, 6}));
    EXPECT_LT(read.took.count(), 300);
}

TEST_F(Win32Serial, PurgeDiscardsWhatWaitsInTheInputQueue) {
    auto port = open(kImmediate);
    ASSERT_NE(port, nullptr);
    peer_.startSend({0x03, 0x0B, 0xF2, 0x03, 0x0C, 0xF1});
    ASSERT_TRUE(peer_.finishSend());
    ASSERT_TRUE(waitPending(6));
    EXPECT_TRUE(port->purge());
    EXPECT_EQ(peer_.pending(), 0);
    EXPECT_EQ(timedRead(*port, 16).result.count, 0u);
}

TEST_F(Win32Serial, WriteIsBoundedByTheWriteTimeouts) {
    // The far end reads nothing, so the tty fills up and the write must give up.
    auto port = open({100, 0, 500, 0, 300});
    ASSERT_NE(port, nullptr);
    const Bytes big(4 << 20, 0xAA);
    const auto start = std::chrono::steady_clock::now();
    const std::size_t written = port->write(big);
    const auto ms =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(written, big.size());
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 3000);
}

TEST_F(Win32Serial, TimeoutsReadBackAsTheProtocolSetThemUnderACompressedClock) {
    SystemClock clock(0.01);
    const SerialTimeouts update{20, 10, 500, 10, 1000};
    auto port = open(update, clock);
    ASSERT_NE(port, nullptr);
    SerialTimeouts back;
    ASSERT_TRUE(port->getTimeouts(back));
    EXPECT_EQ(back, update);
    // Read, modify one value, write back: the rest must not be compressed twice.
    back.readTotalConstant = 2000;
    ASSERT_TRUE(port->setTimeouts(back));
    SerialTimeouts again;
    ASSERT_TRUE(port->getTimeouts(again));
    EXPECT_EQ(again, (SerialTimeouts{20, 10, 2000, 10, 1000}));
}

// The Windows path of OpenLink: the system opener hands "\\.\COMn" to this backend.
TEST_F(Win32Serial, OpenLinkConfiguresTheRateFromTheModeAndTheBaudIndex) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t baudIndex;
        const char* line;
    };
    SystemPortOpener opener;
    UpdateSession session;
    session.portName = "\\\\.\\" + peer_.comName();
    for (const Case& c :
         {Case{ProbeLink, 2, "115200 8N1"}, Case{ProbeLink | UseConfiguredRate, 2, "19200 8N1"},
          Case{UpdateLink | UseConfiguredRate, 3, "9600 8N1"},
          Case{ProbeLink | UseConfiguredRate, 7, "115200 8N1"}}) {
        session.settings.baudIndex = c.baudIndex;
        OpenResult opened = OpenLink(c.mode, session, opener, clock_);
        ASSERT_NE(opened.port, nullptr) << opened.reason;
        EXPECT_EQ(peer_.line(), c.line) << "mode " << int(c.mode) << ", index " << int(c.baudIndex);
    }
}

TEST_F(Win32Serial, OpenLinkProbeReadOfThreeSilentBytesEndsAfterFiveHundredThirtyMs) {
    SystemPortOpener opener;
    UpdateSession session;
    session.portName = peer_.comName();
    OpenResult opened = OpenLink(ProbeLink, session, opener, clock_);
    ASSERT_NE(opened.port, nullptr) << opened.reason;
    const TimedRead read = timedRead(*opened.port, 3);
    EXPECT_TRUE(read.result.ok);
    EXPECT_EQ(read.result.count, 0u);
    EXPECT_GE(read.took.count(), 480);
    EXPECT_LT(read.took.count(), 1300);
}

TEST_F(Win32Serial, OpenLinkWithVirtualComStartsWithEmptyQueues) {
    SystemPortOpener opener;
    UpdateSession session;
    session.portName = peer_.comName();
    session.vcomMode = true;
    peer_.startSend({0x55, 0x55, 0x55});
    ASSERT_TRUE(peer_.finishSend());
    ASSERT_TRUE(waitPending(3));
    const auto start = std::chrono::steady_clock::now();
    OpenResult opened = OpenLink(ProbeLink, session, opener, clock_);
    const auto ms =
        std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(opened.port, nullptr) << opened.reason;
    EXPECT_GE(ms, 190) << "the virtual COM port needs its pause before the purge";
    EXPECT_EQ(peer_.pending(), 0);
}

}  // namespace
}  // namespace tarvel
