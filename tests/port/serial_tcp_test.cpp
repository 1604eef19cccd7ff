#include "link/port/serial_tcp.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/port/system_port_opener.h"
#include "tests/support/timed_read.h"

namespace tarvel {
namespace {

using std::chrono::milliseconds;
using test::ReadEndCase;
using test::timedRead;
using ByteList = std::vector<std::uint8_t>;

// A display's Ethernet interface on the loopback: listens on a free port and accepts one
// connection.
class LoopbackDisplay {
  public:
    LoopbackDisplay() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackDisplay() {
        closePeer();
        if (listener_ >= 0) ::close(listener_);
    }
    std::string name() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    // Stops listening: a connection attempt is then refused.
    void stopListening() {
        ::close(listener_);
        listener_ = -1;
    }
    bool accept() {
        peer_ = ::accept(listener_, nullptr, nullptr);
        return peer_ >= 0;
    }
    void send(const ByteList& bytes) { ::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    ByteList received(std::size_t max) {
        ByteList bytes(max);
        std::size_t got = 0;
        while (got < max) {
            pollfd entry{peer_, POLLIN, 0};
            if (::poll(&entry, 1, 1000) <= 0) break;
            const ssize_t n = ::recv(peer_, bytes.data() + got, max - got, 0);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    }
    void closePeer() {
        if (peer_ >= 0) ::close(peer_);
        peer_ = -1;
    }

  private:
    int listener_ = -1;
    int peer_ = -1;
    std::uint16_t port_ = 0;
};

class SerialTcp : public ::testing::Test {
  protected:
    void SetUp() override {
        OpenResult opened = openTcpPort(display.name(), clock);
        ASSERT_TRUE(opened.port) << opened.reason;
        ASSERT_TRUE(display.accept());
        port = std::move(opened.port);
        // Line settings and queue sizes mean nothing on a network link, but are accepted.
        EXPECT_TRUE(port->setQueueSizes(128, 4120));
        EXPECT_TRUE(port->setLine(19200));
    }
    LoopbackDisplay display;
    SystemClock clock;
    std::unique_ptr<SerialPort> port;
};

TEST_F(SerialTcp, CarriesBytesBothWays) {
    ASSERT_TRUE(port->setTimeouts({100, 10, 1000, 10, 1000}));
    const ByteList frame{0x07, 0x01, 0x01, 0x4D, 0x4E, 0x41, 0x08};
    EXPECT_EQ(port->write(frame), frame.size());
    EXPECT_EQ(display.received(frame.size()), frame);

    display.send({0x03, 0x0C, 0xF1});
    const test::TimedRead answer = timedRead(*port, 3);
    EXPECT_TRUE(answer.result.ok);
    EXPECT_EQ(answer.bytes, (ByteList{0x03, 0x0C, 0xF1}));
}

class SerialTcpReadEnds : public SerialTcp, public ::testing::WithParamInterface<ReadEndCase> {};

TEST_P(SerialTcpReadEnds, AsItsTimeoutsSay) {
    const ReadEndCase& c = GetParam();
    ASSERT_TRUE(port->setTimeouts(c.timeouts));
    if (!c.sent.empty()) display.send(c.sent);
    test::expectReadEnds(*port, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, SerialTcpReadEnds, ::testing::ValuesIn(test::kReadEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialTcp, ImmediateReadAndPurgeTakeOnlyWhatHasArrived) {
    ASSERT_TRUE(port->setTimeouts({kImmediateRead, 0, 0, 0, 0}));
    EXPECT_EQ(timedRead(*port, 3).result.count, 0u);
    display.send({9, 8, 7, 6});
    std::this_thread::sleep_for(milliseconds(100));  // loopback delivery
    EXPECT_TRUE(port->purge());
    EXPECT_EQ(timedRead(*port, 4).result.count, 0u);

    display.send({5});
    std::this_thread::sleep_for(milliseconds(100));
    const test::TimedRead answer = timedRead(*port, 4);
    EXPECT_TRUE(answer.result.ok);
    EXPECT_EQ(answer.bytes, ByteList{5});
}

TEST_F(SerialTcp, ClosedConnectionEndsAReadWithFailure) {
    ASSERT_TRUE(port->setTimeouts({100, 10, 1000, 0, 0}));
    display.closePeer();
    EXPECT_FALSE(timedRead(*port, 3).result.ok);
}

TEST(SerialTcpOpen, RefusedConnectionNamesTheAddress) {
    LoopbackDisplay display;
    const std::string name = display.name();
    display.stopListening();
    SystemClock clock;
    const OpenResult opened = openTcpPort(name, clock);
    EXPECT_FALSE(opened.port);
    EXPECT_EQ(opened.error, OpenError::NotFound);
    EXPECT_NE(opened.reason.find(name), std::string::npos) << opened.reason;
}

TEST(SerialTcpOpen, SystemOpenerReachesATcpPortThroughAnOverride) {
    LoopbackDisplay display;
    SystemPortOpener opener(PortResolver({{3, display.name()}}, PortNaming::Posix));
    SystemClock clock;
    const OpenResult opened = opener.open("\\\\.\\COM3", clock);
    ASSERT_TRUE(opened.port) << opened.reason;
    EXPECT_TRUE(display.accept());
}

TEST(SerialTcpName, ParsesHostAndPort) {
    struct Case {
        std::string name;
        bool valid;
        std::string host;
        std::uint16_t port;
    };
    const std::vector<Case> cases = {
        {"tcp://127.0.0.1:4001", true, "127.0.0.1", 4001},
        {"tcp://display.local:23", true, "display.local", 23},
        {"tcp://[::1]:5000", true, "::1", 5000},
        {"tcp://host", false, "", 0},
        {"tcp://:80", false, "", 0},
        {"tcp://host:0", false, "", 0},
        {"tcp://host:65536", false, "", 0},
        {"tcp://host:80x", false, "", 0},
        {"tcp://::1:80", false, "", 0},
        {"/dev/ttyS0", false, "", 0},
    };
    for (const Case& c : cases) {
        const auto address = parseTcpPortName(c.name);
        ASSERT_EQ(address.has_value(), c.valid) << c.name;
        if (!address) continue;
        EXPECT_EQ(address->host, c.host) << c.name;
        EXPECT_EQ(address->port, c.port) << c.name;
    }
}

}  // namespace
}  // namespace tarvel

#endif  // _WIN32
