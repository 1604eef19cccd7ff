#include "link/open_link.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "link/port/serial_posix.h"
#include "link/port/system_port_opener.h"
#include "tests/support/pty_pair.h"

namespace tarvel {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kDisplayCom = 5;
const char* const kDisplayPort = "\\\\.\\COM5";

// The real system opener, with the display's pty as COM5, counting the opens.
class CountingOpener final : public PortOpener {
  public:
    explicit CountingOpener(const std::string& device)
        : system_(PortResolver({{kDisplayCom, device}}, PortNaming::Posix)) {}
    OpenResult open(const std::string& portName, Clock& clock) override {
        ++opens;
        return system_.open(portName, clock);
    }
    int opens = 0;

  private:
    SystemPortOpener system_;
};

class OpenLinkOnPty : public ::testing::Test {
  protected:
    OpenLinkOnPty() : opener(pty.slavePath()) { session.portName = kDisplayPort; }

    std::size_t bytesWaiting(SerialPort& port) {
        port.setTimeouts({kImmediateRead, 0, 0, 0, 0});
        std::vector<std::uint8_t> buffer(64);
        return port.read(buffer).count;
    }

    test::PtyPair pty;
    CountingOpener opener;
    UpdateSession session;
    SystemClock clock;
};

TEST_F(OpenLinkOnPty, UnknownProfilesTouchNothing) {
    pty.setHostBaudRate(9600);
    for (std::uint8_t mode : {0x00, 0x02, 0x05, 0x7F, 0x80, 0x85}) {
        const OpenResult link = OpenLink(mode, session, opener, clock);
        EXPECT_FALSE(link.port) << int(mode);
    }
    EXPECT_EQ(opener.opens, 0);
    EXPECT_EQ(pty.hostBaudRate(), 9600u);
}

TEST_F(OpenLinkOnPty, ConfiguredRateFollowsTheBaudIndex) {
    struct Case {
        std::uint8_t mode;
        std::uint8_t baudIndex;
        std::uint32_t baud;
    };
    const std::vector<Case> cases = {
        {0x81, 0, 115200}, {0x81, 1, 38400}, {0x81, 2, 19200},  {0x81, 3, 9600},
        {0x81, 7, 115200}, {0x83, 2, 19200}, {0x01, 2, 115200}, {0x03, 3, 115200},
    };
    for (const Case& c : cases) {
        pty.setHostBaudRate(4800);
        session.settings.baudIndex = c.baudIndex;
        const OpenResult link = OpenLink(c.mode, session, opener, clock);
        ASSERT_TRUE(link.port) << link.reason;
        EXPECT_EQ(pty.hostBaudRate(), c.baud)
            << "mode " << int(c.mode) << " index " << int(c.baudIndex);
    }
}

TEST_F(OpenLinkOnPty, ProfilesSetTheirTimeouts) {
    struct Case {
        std::uint8_t mode;
        bool vcom;
        SerialTimeouts timeouts;
    };
    const std::vector<Case> cases = {
        {ProbeLink, 0, {100, 10, 500, 10, 50}},
        {UpdateLink, 0, {20, 10, 500, 10, 1000}},
        {ProbeLink | UseConfiguredRate, 1, {10000, 10, 1000, 10, 50}},
        {UpdateLink, 1, {10000, 10, 10000, 10, 1000}},
    };
    SystemClock fast(0.01);
    for (const Case& c : cases) {
        session.vcomMode = c.vcom;
        const OpenResult link = OpenLink(c.mode, session, opener, fast);
        ASSERT_TRUE(link.port) << link.reason;
        SerialTimeouts set;
        ASSERT_TRUE(link.port->getTimeouts(set));
        EXPECT_EQ(set, c.timeouts) << "mode " << int(c.mode) << " vcom " << int(c.vcom);
    }
}

TEST_F(OpenLinkOnPty, ProbeReadOfSilenceLastsFiveHundredThirtyMilliseconds) {
    const OpenResult link = OpenLink(ProbeLink, session, opener, clock);
    ASSERT_TRUE(link.port) << link.reason;
    std::vector<std::uint8_t> answer(3);
    const auto start = steady_clock::now();
    const ReadResult read = link.port->read(answer);
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.count, 0u);
    EXPECT_GE(took, milliseconds(520));
    EXPECT_LT(took, milliseconds(1500));
}

TEST_F(OpenLinkOnPty, VirtualComPausesAndStartsWithEmptyQueues) {
    SystemClock quarter(0.25);  // the 200 ms pause lasts 50 ms
    pty.makeHostRaw();
    pty.send({0x03, 0x0C, 0xF1});
    ASSERT_TRUE(pty.hostInputReady());
    {
        const OpenResult plain = OpenLink(ProbeLink, session, opener, quarter);
        ASSERT_TRUE(plain.port) << plain.reason;
        EXPECT_EQ(bytesWaiting(*plain.port), 3u);  // no purge without virtual COM
    }
    pty.send({0x03, 0x0C, 0xF1});
    ASSERT_TRUE(pty.hostInputReady());
    session.vcomMode = true;
    const auto start = steady_clock::now();
    const OpenResult link = OpenLink(UpdateLink, session, opener, quarter);
    const auto took = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    ASSERT_TRUE(link.port) << link.reason;
    EXPECT_GE(took, milliseconds(45));
    EXPECT_EQ(bytesWaiting(*link.port), 0u);
}

// Another program holds the port: a child process with the device open and locked.
class PortHolder {
  public:
    explicit PortHolder(const std::string& device) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
            (void)!::write(ready[1], &ok, 1);
            char done;
            (void)!::read(release[0], &done, 1);  // returns when the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char ok = 0;
        holding_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~PortHolder() {
        if (releaseFd_ >= 0) ::close(releaseFd_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    bool holding() const { return holding_; }

  private:
    pid_t child_ = -1;
    int releaseFd_ = -1;
    bool holding_ = false;
};

TEST_F(OpenLinkOnPty, PortHeldByAnotherProgramFailsAndPurgesNothing) {
    session.vcomMode = true;  // the mode that would purge after a successful open
    pty.makeHostRaw();
    pty.send({0x07, 0x01, 0x00});
    ASSERT_TRUE(pty.hostInputReady());
    {
        PortHolder holder(pty.slavePath());
        ASSERT_TRUE(holder.holding());
        const OpenResult link = OpenLink(ProbeLink, session, opener, clock);
        EXPECT_FALSE(link.port);
        EXPECT_EQ(link.error, OpenError::Busy);
        EXPECT_NE(link.reason.find(pty.slavePath()), std::string::npos) << link.reason;
    }
    // The bytes meant for the holder are still waiting.
    OpenResult after = openPosixPort(pty.slavePath(), clock);
    ASSERT_TRUE(after.port) << after.reason;
    EXPECT_EQ(bytesWaiting(*after.port), 3u);
}

TEST_F(OpenLinkOnPty, UnmappedPortIsAbsent) {
    session.portName = "\\\\.\\COM100";
    const OpenResult link = OpenLink(ProbeLink, session, opener, clock);
    EXPECT_FALSE(link.port);
    EXPECT_EQ(link.error, OpenError::Absent);
}

// A port that refuses one setting: nothing real refuses on demand, so this one is made up.
struct RefusalLog {
    bool refuseLine = false;
    bool refuseTimeouts = false;
    bool purged = false;
    bool closed = false;
};

class RefusingPort final : public SerialPort {
  public:
    explicit RefusingPort(RefusalLog& log) : log_(log) {}
    ~RefusingPort() override { log_.closed = true; }
    bool setQueueSizes(std::size_t, std::size_t) override { return true; }
    bool setLine(std::uint32_t) override { return !log_.refuseLine; }
    bool getTimeouts(SerialTimeouts& out) override {
        out = {};
        return true;
    }
    bool setTimeouts(const SerialTimeouts&) override { return !log_.refuseTimeouts; }
    bool purge() override { return log_.purged = true; }
    std::size_t write(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
    ReadResult read(std::span<std::uint8_t>) override { return {true, 0}; }

  private:
    RefusalLog& log_;
};

class RefusingOpener final : public PortOpener {
  public:
    explicit RefusingOpener(RefusalLog& log) : log_(log) {}
    OpenResult open(const std::string&, Clock&) override {
        return {std::make_unique<RefusingPort>(log_), OpenError::None, {}};
    }

  private:
    RefusalLog& log_;
};

TEST(OpenLinkRefusal, RefusedSettingClosesThePortAfterTheVirtualComPurge) {
    struct Case {
        bool refuseLine, refuseTimeouts;
        bool vcom;
    };
    SystemClock instant(0.0);
    for (const Case c :
         {Case{true, false, 0}, Case{false, true, 0}, Case{false, true, 1}, Case{true, false, 1}}) {
        RefusalLog log{c.refuseLine, c.refuseTimeouts};
        RefusingOpener opener(log);
        UpdateSession session;
        session.vcomMode = c.vcom;
        const OpenResult link = OpenLink(UpdateLink, session, opener, instant);
        EXPECT_FALSE(link.port);
        EXPECT_EQ(link.error, OpenError::Refused);
        EXPECT_TRUE(log.closed);
        EXPECT_EQ(log.purged, c.vcom == 1);
    }
}

}  // namespace
}  // namespace tarvel

#endif  // _WIN32
