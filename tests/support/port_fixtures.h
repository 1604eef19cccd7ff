#pragma once
// Real processes, line settings and addresses around a serial device, for the tests of
// what the tools leave alone and put back, and of ports that are no display.
#ifndef _WIN32
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/spawn.h"

namespace tarvel::test {

// A TCP port on this machine that nobody listens on now: bound, then closed again.
inline int unusedTcpPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

// A second program that holds a device open on its descriptor 3, as a terminal program
// does: "sleep" with the device redirected. Killed when the object goes.
class PortHolderProcess {
  public:
    explicit PortHolderProcess(const std::string& device) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 3, device.c_str(), O_RDWR | O_NOCTTY, 0);
        // Nothing else of the test's: it holds ptys of its own.
        posix_spawn_file_actions_addclosefrom_np(&actions, 4);
        pid_ = spawnCommand({"sleep", "120"}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        // The descriptor is there once the program runs under its own name.
        for (int i = 0; i < 200 && pid_ > 0; ++i) {
            std::error_code error;
            if (std::filesystem::exists("/proc/" + std::to_string(pid_) + "/fd/3", error) &&
                programName() == "sleep")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~PortHolderProcess() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    PortHolderProcess(const PortHolderProcess&) = delete;
    PortHolderProcess& operator=(const PortHolderProcess&) = delete;

    pid_t pid() const { return pid_; }

  private:
    std::string programName() const {
        std::FILE* f = std::fopen(("/proc/" + std::to_string(pid_) + "/comm").c_str(), "r");
        if (!f) return {};
        char name[64] = {};
        const bool read = std::fgets(name, sizeof name, f) != nullptr;
        std::fclose(f);
        std::string text = read ? name : "";
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    pid_t pid_ = -1;
};

// A program of the field running beside the test (socat as a pty bridge or a TCP
// server), its output discarded; killed when the object goes.
class BackgroundProgram {
  public:
    explicit BackgroundProgram(std::vector<std::string> command) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        pid_ = spawnCommand(std::move(command), &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    pid_t pid() const { return pid_; }

    // Waits until the program has made the path (socat's link to its pty).
    static bool waitForPath(const std::filesystem::path& path) {
        for (int i = 0; i < 400; ++i) {
            std::error_code error;
            if (std::filesystem::exists(path, error)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Waits until something listens on the local TCP port.
    static bool waitForListener(int port) {
        for (int i = 0; i < 400; ++i) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            const bool up =
                ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            ::close(s);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
};

// The id of a process that has ended, as a stale lock file names it.
inline pid_t endedProcessId() {
    const pid_t pid = spawnCommand({"true"});
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    return pid;
}

// The line settings of a device, read through a short open of its own.
inline termios deviceSettings(const std::string& device) {
    termios tio{};
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::tcgetattr(fd, &tio);
        ::close(fd);
    }
    return tio;
}

inline void setDeviceSettings(const std::string& device, const termios& tio) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    ::tcsetattr(fd, TCSANOW, &tio);
    ::close(fd);
}

// A line as a terminal leaves it: canonical, echo, XON/XOFF, CR/LF mapping, 9600 baud,
// with VMIN/VTIME values the tools' raw mode would change.
inline termios cookedSettings(termios tio) {
    tio.c_iflag |= ICRNL | IXON;
    tio.c_oflag |= OPOST | ONLCR;
    tio.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 3;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    return tio;
}

inline bool sameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
           ::cfgetispeed(&a) == ::cfgetispeed(&b) && ::cfgetospeed(&a) == ::cfgetospeed(&b);
}

}  // namespace tarvel::test
#endif
