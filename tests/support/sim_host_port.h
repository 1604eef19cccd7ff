#pragma once
#ifndef _WIN32
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvel::test {

// The host's end of a simulated display's pty, opened raw at a chosen speed: hand-built
// frames go out, answers come back. Deliberately independent of the link's own port
// code, so simulator tests do not lean on what they help to test.
class HostPort {
  public:
    HostPort(std::string path, std::uint32_t baud);
    ~HostPort();
    HostPort(const HostPort&) = delete;
    HostPort& operator=(const HostPort&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void close();
    bool reopen(std::uint32_t baud);  // close, then open again at this speed

    void purge();
    void write(std::span<const std::uint8_t> bytes);
    // Up to max bytes: returns once max arrived, or after `quiet` without a new byte once
    // something came, or after `total`.
    std::vector<std::uint8_t> read(
        std::size_t max, std::chrono::milliseconds total = std::chrono::milliseconds(1000),
        std::chrono::milliseconds quiet = std::chrono::milliseconds(30));
    // Purge, write, read.
    std::vector<std::uint8_t> exchange(
        std::span<const std::uint8_t> frame, std::size_t max,
        std::chrono::milliseconds total = std::chrono::milliseconds(1000));

  private:
    bool open(std::uint32_t baud);

    std::string path_;
    int fd_ = -1;
};

}  // namespace tarvel::test
#endif
