// The simulated display in a thread of the test, reached through a real pseudo-terminal
// (or a loopback TCP port) with hand-built frames.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "sim/simulated_display.h"
#include "tests/sim/sim_frames.h"
#include "tests/support/sim_host_port.h"

namespace tarvel::sim::test {
namespace {

using std::chrono::milliseconds;
using tarvel::test::HostPort;

std::unique_ptr<SimulatedDisplay> startDisplay(Scenario scenario, RunOptions run = {}) {
    run.keepTranscript = true;
    if (run.timeScale == 1.0) run.timeScale = 0.05;
    auto started = SimulatedDisplay::start({std::move(scenario), std::move(run), {}, {}});
    EXPECT_TRUE(started.display) << started.error;
    return std::move(started.display);
}

TEST(SimulatedDisplay, AnswersTheHostThroughItsPty) {
    auto sim = startDisplay(scenarioStarting(StartState::PoweredOn));
    HostPort port(sim->portPath(), kControl);
    ASSERT_TRUE(port.isOpen());
    EXPECT_EQ(port.exchange(makeControlQuery("RPO"), 8), (Bytes{7, 1, 0, 'R', 'P', 'O', 0, 8}));
    EXPECT_TRUE(isModelNameAnswer(port.exchange(makeControlQuery("MNA"), 20)));
}

// A host that opens the slave without setting a mode of its own still gets a raw line:
// no echo of the display's answers back into the display, no waiting for a line end.
TEST(SimulatedDisplay, PtyIsRawBeforeTheHostSetsItsMode) {
    auto sim = startDisplay(scenarioStarting(StartState::PoweredOn));
    int fd = ::open(sim->portPath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    ::close(fd);
}

// The host's speed is read from the pty: at the loader's speed the control firmware hears
// only noise, and the transcript says why.
TEST(SimulatedDisplay, FramesAtAnotherSpeedGoUnanswered) {
    auto sim = startDisplay(scenarioStarting(StartState::PoweredOn));
    HostPort port(sim->portPath(), kLoader);
    EXPECT_TRUE(port.exchange(makeControlQuery("RPO"), 8, milliseconds(300)).empty());
    ASSERT_TRUE(port.reopen(kControl));
    EXPECT_EQ(port.exchange(makeControlQuery("RPO"), 8).size(), 8u);
    sim->stop();
    auto transcript = sim->transcript();
    ASSERT_GE(transcript.size(), 3u);
    EXPECT_EQ(transcript[0].frame, "noise");
    EXPECT_EQ(transcript[0].note, "wrong speed");
    EXPECT_EQ(transcript[0].baud, kLoader);
    EXPECT_EQ(transcript[1].frame, "RPO");
    EXPECT_EQ(transcript[1].baud, kControl);
    EXPECT_TRUE(transcript[2].tx);
}

// The host closes and reopens the port between steps, switching speed: the display keeps
// its state throughout, as the worker's URT-then-loader sequence needs.
TEST(SimulatedDisplay, StateSurvivesTheHostReopeningThePort) {
    auto sim = startDisplay(scenarioStarting(StartState::PoweredOn));
    HostPort port(sim->portPath(), kControl);
    EXPECT_EQ(port.exchange(makeControlSet("URT", 0), 8).size(), 8u);
    port.close();
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_TRUE(port.reopen(kLoader));
    EXPECT_EQ(port.exchange(loader::sync(), 3), ackBytes());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(port.reopen(kLoader));
        EXPECT_EQ(port.exchange(ispRecord(0x0500 + 248 * i), 3), ackBytes());
    }
    EXPECT_EQ(sim->report().ispRecords, 3u);
    EXPECT_EQ(sim->report().mode, "loader");
}

// A host that closes its port halfway through a frame has ended that frame: the next
// host's first frame is not glued to the remains.
TEST(SimulatedDisplay, FrameLeftUnfinishedByTheHostIsDropped) {
    auto sim = startDisplay(scenarioStarting(StartState::Loader));
    HostPort port(sim->portPath(), kLoader);
    Bytes check = loader::check();
    port.write(Bytes(check.begin(), check.begin() + 2));
    port.close();
    std::this_thread::sleep_for(milliseconds(10));  // as the engine waits before reopening
    ASSERT_TRUE(port.reopen(kLoader));
    EXPECT_EQ(port.exchange(check, 3), ackBytes());
}

TEST(SimulatedDisplay, BlockWithABadCrcGetsNakThroughThePty) {
    auto sim = startDisplay(scenarioStarting(StartState::Loader));
    HostPort port(sim->portPath(), kLoader);
    for (const Bytes& f : {loader::sync(), ispRecord(0x0500), loader::endOfIsp()})
        ASSERT_EQ(port.exchange(f, 3), ackBytes());
    EXPECT_EQ(port.exchange(firmwareBlock(0x1000, pattern(4096), true), 3), nakBytes());
    EXPECT_EQ(port.exchange(firmwareBlock(0x1000, pattern(4096)), 3), ackBytes());
    EXPECT_EQ(sim->report().flash, pattern(4096));
}

// Answers due while no host holds the port are lost, not left for the next host to read.
TEST(SimulatedDisplay, AnswersWhileTheHostIsAwayAreLost) {
    Scenario s = scenarioStarting(StartState::PoweredOn);
    s.answerDelayMs = 2000;  // 100 ms at the test's time scale
    auto sim = startDisplay(s);
    {
        HostPort port(sim->portPath(), kControl);
        port.write(makeControlQuery("RPO"));
        std::this_thread::sleep_for(milliseconds(20));
    }
    std::this_thread::sleep_for(milliseconds(200));
    HostPort port(sim->portPath(), kControl);
    EXPECT_TRUE(port.read(8, milliseconds(150)).empty());
}

// With wire time a 1024-byte block at 115200 takes about 89 ms to arrive, and is acted
// on only then.
TEST(SimulatedDisplay, WireTimeDelaysActingOnAFrameUntilItHasArrived) {
    RunOptions run;
    run.wireTime = true;
    run.timeScale = 1.0 - 1e-9;  // real time: the wire is the point here
    auto sim = startDisplay(scenarioStarting(StartState::Loader), run);
    HostPort port(sim->portPath(), kLoader);
    for (const Bytes& f : {loader::sync(), ispRecord(0x0500), loader::endOfIsp()})
        ASSERT_EQ(port.exchange(f, 3), ackBytes());
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.exchange(firmwareBlock(0, pattern(1024)), 3), ackBytes());
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(80));  // 1039 bytes x 10 bits / 115200 = 90 ms
}

// The 20-byte model-name answer at 19200 takes about 10 ms to go out: the transcript
// records it when its last byte has left.
TEST(SimulatedDisplay, WireTimePacesTheAnswer) {
    RunOptions run;
    run.wireTime = true;
    run.timeScale = 1.0 - 1e-9;
    auto sim = startDisplay(scenarioStarting(StartState::PoweredOn), run);
    HostPort port(sim->portPath(), kControl);
    EXPECT_TRUE(isModelNameAnswer(port.exchange(makeControlQuery("MNA"), 20)));
    sim->stop();
    auto transcript = sim->transcript();
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[1].frame, "MNA answer");
    EXPECT_GE(transcript[1].timeMs - transcript[0].timeMs, 9.0);  // 200 bits / 19200
}

int connectTo(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Bytes exchangeOverTcp(int fd, const Bytes& frame, std::size_t max) {
    EXPECT_EQ(::send(fd, frame.data(), frame.size(), 0), static_cast<ssize_t>(frame.size()));
    Bytes out;
    pollfd p{fd, POLLIN, 0};
    while (out.size() < max && ::poll(&p, 1, 1000) > 0) {
        std::uint8_t buffer[64];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

// The network port carries no speed: every frame is understood. A second connection
// after the first one closed finds the same display.
TEST(SimulatedDisplay, ServesOneHostAfterAnotherOverTcp) {
    SimOptions options{scenarioStarting(StartState::PoweredOn), {}, {}, std::uint16_t{0}};
    options.run.timeScale = 0.05;
    auto started = SimulatedDisplay::start(options);
    ASSERT_TRUE(started.display) << started.error;
    const std::string& address = started.display->portPath();
    ASSERT_EQ(address.rfind("tcp://127.0.0.1:", 0), 0u) << address;
    auto port = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));

    int first = connectTo(port);
    ASSERT_GE(first, 0);
    EXPECT_EQ(exchangeOverTcp(first, makeControlSet("URT", 0), 8).size(), 8u);
    ::close(first);
    int second = connectTo(port);
    ASSERT_GE(second, 0);
    EXPECT_EQ(exchangeOverTcp(second, loader::check(), 3), ackBytes());
    ::close(second);
}

// A hangup fault takes the line away as its frame arrives, as a pulled adapter does: the
// frame goes unanswered, the pty's slave vanishes under the host, a connection closes.
TEST(SimulatedDisplay, HangupFaultTakesTheLineAway) {
    Scenario s = scenarioStarting(StartState::PoweredOn);
    FrameFault hangup;
    hangup.frame = "MNA";
    hangup.action = FaultAction::Hangup;
    s.faults = {hangup};
    auto pty = startDisplay(s);
    HostPort port(pty->portPath(), kControl);
    EXPECT_EQ(port.exchange(makeControlQuery("RPO"), 8).size(), 8u);
    EXPECT_TRUE(port.exchange(makeControlQuery("MNA"), 20).empty());
    EXPECT_FALSE(std::filesystem::exists(pty->portPath()));
    pty->stop();
    ASSERT_FALSE(pty->transcript().empty());
    EXPECT_EQ(pty->transcript().back().note, "fault: hung up");

    SimOptions options{s, {}, {}, std::uint16_t{0}};
    options.run.timeScale = 0.05;
    auto tcp = SimulatedDisplay::start(options);
    ASSERT_TRUE(tcp.display) << tcp.error;
    const std::string& address = tcp.display->portPath();
    auto number = static_cast<std::uint16_t>(std::stoi(address.substr(address.rfind(':') + 1)));
    int connection = connectTo(number);
    ASSERT_GE(connection, 0);
    EXPECT_TRUE(exchangeOverTcp(connection, makeControlQuery("MNA"), 20).empty());
    std::uint8_t byte = 0;
    EXPECT_EQ(::recv(connection, &byte, 1, 0), 0) << "the connection is still open";
    ::close(connection);
}

}  // namespace
}  // namespace tarvel::sim::test
