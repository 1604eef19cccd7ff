#include "tests/support/pty_pair.h"

// Pseudo-terminals exist on POSIX systems only; the Windows build leaves this out.
#ifndef _WIN32

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#ifdef __APPLE__
#include <util.h>
#else
#include <pty.h>
#endif

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tarvel::test {

namespace {

struct SpeedName {
    speed_t code;
    std::uint32_t baud;
};
constexpr std::array<SpeedName, 6> kSpeeds{{
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
    {B4800, 4800},
}};

}  // namespace

PtyPair::PtyPair() {
    std::array<char, 256> name{};
    if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) {
        throw std::runtime_error("openpty failed");
    }
    slavePath_ = name.data();
    // The host's side keeps the system's default (cooked) settings, so tests see whether
    // the code under test really switches the line to raw mode. (Termios calls on the
    // master would change the slave's settings, so the master is left alone too; the
    // master side itself passes bytes unchanged.)
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
}

void PtyPair::send(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
        } else {
            pollfd entry{master_, POLLOUT, 0};
            if (::poll(&entry, 1, 1000) <= 0) throw std::runtime_error("pty master blocked");
        }
    }
}

void PtyPair::send(std::initializer_list<std::uint8_t> bytes) {
    send(std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
}

std::vector<std::uint8_t> PtyPair::received(std::size_t max, std::chrono::milliseconds quiet) {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 512> chunk{};
    while (bytes.size() < max) {
        pollfd entry{master_, POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(quiet.count())) <= 0) break;
        const ssize_t got =
            ::read(master_, chunk.data(), std::min(chunk.size(), max - bytes.size()));
        if (got <= 0) break;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
    return bytes;
}

bool PtyPair::hostInputReady(std::chrono::milliseconds limit) const {
    pollfd entry{slave_, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0 && (entry.revents & POLLIN);
}

bool PtyPair::hostOutputReady(std::chrono::milliseconds limit) const {
    pollfd entry{master_, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(limit.count())) > 0 && (entry.revents & POLLIN);
}

std::uint32_t PtyPair::hostBaudRate() const {
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) return 0;
    const speed_t code = ::cfgetospeed(&tio);
    for (const SpeedName& speed : kSpeeds) {
        if (speed.code == code) return speed.baud;
    }
    return 0;
}

void PtyPair::setHostBaudRate(std::uint32_t baud) {
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) return;
    for (const SpeedName& speed : kSpeeds) {
        if (speed.baud == baud) {
            ::cfsetispeed(&tio, speed.code);
            ::cfsetospeed(&tio, speed.code);
        }
    }
    ::tcsetattr(slave_, TCSANOW, &tio);
}

termios PtyPair::hostSettings() const {
    termios tio{};
    ::tcgetattr(slave_, &tio);
    return tio;
}

void PtyPair::setHostSettings(const termios& settings) {
    ::tcsetattr(slave_, TCSANOW, &settings);
}

void PtyPair::makeHostRaw() {
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0) return;
    ::cfmakeraw(&tio);
    ::tcsetattr(slave_, TCSANOW, &tio);
}

void PtyPair::closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace tarvel::test

#endif  // _WIN32
