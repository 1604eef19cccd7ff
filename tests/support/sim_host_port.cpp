#ifndef _WIN32
#include "tests/support/sim_host_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace tarvel::test {
namespace {
speed_t speedCode(std::uint32_t baud) {
    switch (baud) {
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        default:
            return B115200;
    }
}
}  // namespace

HostPort::HostPort(std::string path, std::uint32_t baud) : path_(std::move(path)) {
    open(baud);
}
HostPort::~HostPort() {
    close();
}

bool HostPort::open(std::uint32_t baud) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return false;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    cfsetispeed(&tio, speedCode(baud));
    cfsetospeed(&tio, speedCode(baud));
    tcsetattr(fd_, TCSANOW, &tio);
    return true;
}

void HostPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HostPort::reopen(std::uint32_t baud) {
    close();
    return open(baud);
}

void HostPort::purge() {
    if (fd_ >= 0) tcflush(fd_, TCIOFLUSH);
}

void HostPort::write(std::span<const std::uint8_t> bytes) {
    while (fd_ >= 0 && !bytes.empty()) {
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return;
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

std::vector<std::uint8_t> HostPort::read(std::size_t max, std::chrono::milliseconds total,
                                         std::chrono::milliseconds quiet) {
    using Clock = std::chrono::steady_clock;
    std::vector<std::uint8_t> out;
    auto deadline = Clock::now() + total;
    while (fd_ >= 0 && out.size() < max) {
        auto now = Clock::now();
        if (now >= deadline) break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (!out.empty()) left = std::min(left, quiet);
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) {
            if (!out.empty()) break;
            continue;
        }
        std::uint8_t buffer[256];
        ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, max - out.size()));
        if (n > 0) out.insert(out.end(), buffer, buffer + n);
    }
    return out;
}

std::vector<std::uint8_t> HostPort::exchange(std::span<const std::uint8_t> frame, std::size_t max,
                                             std::chrono::milliseconds total) {
    purge();
    write(frame);
    return read(max, total);
}

}  // namespace tarvel::test
#endif
