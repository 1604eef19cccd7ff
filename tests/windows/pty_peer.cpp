#include "tests/windows/pty_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/hex_text.h"

namespace tarvel::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string toHex(const Bytes& bytes) {
    return bytes.empty() ? "-" : hexText(bytes);
}

Bytes fromHex(const std::string& text) {
    Bytes bytes;
    if (text == "-") return bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// One pseudo-terminal reachable from Wine as COMn while it lives.
class LinkedPty {
  public:
    explicit LinkedPty(const PtyPeerOptions& options) {
        std::array<char, 256> name{};
        if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) != 0) return;
        // A Windows serial driver passes bytes through untouched; so must the tty.
        for (int fd : {master_, slave_}) {
            termios tio{};
            ::tcgetattr(fd, &tio);
            ::cfmakeraw(&tio);
            ::tcsetattr(fd, TCSANOW, &tio);
        }
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // symlink() fails when the name is taken, so parallel connections never share one.
        for (int n = options.firstCom; n < options.firstCom + 200; ++n) {
            auto link = options.dosdevices / ("com" + std::to_string(n));
            if (::symlink(name.data(), link.c_str()) == 0) {
                link_ = link;
                com_ = n;
                break;
            }
        }
    }
    ~LinkedPty() {
        if (!link_.empty()) ::unlink(link_.c_str());
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    LinkedPty(const LinkedPty&) = delete;
    LinkedPty& operator=(const LinkedPty&) = delete;

    int com() const { return com_; }

    void send(int delayMs, int gapMs, const Bytes& bytes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (gapMs == 0) {
            writeAll(bytes.data(), bytes.size());
            return;
        }
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            writeAll(bytes.data() + i, 1);
        }
    }

    Bytes receive(std::size_t max, int quietMs) {
        Bytes bytes;
        std::array<std::uint8_t, 4096> chunk{};
        while (bytes.size() < max) {
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, quietMs) <= 0) break;
            const ssize_t got =
                ::read(master_, chunk.data(), std::min(chunk.size(), max - bytes.size()));
            if (got <= 0) break;
            bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
        }
        return bytes;
    }

    int pending() const {
        int count = 0;
        return ::ioctl(slave_, FIONREAD, &count) == 0 ? count : -1;
    }

    std::string line() const {
        termios tio{};
        if (::tcgetattr(slave_, &tio) != 0) return "unknown";
        static const std::array<std::pair<speed_t, int>, 6> kSpeeds{{
            {B4800, 4800},
            {B9600, 9600},
            {B19200, 19200},
            {B38400, 38400},
            {B57600, 57600},
            {B115200, 115200},
        }};
        int baud = 0;
        for (auto [code, value] : kSpeeds) {
            if (::cfgetospeed(&tio) == code) baud = value;
        }
        const tcflag_t size = tio.c_cflag & CSIZE;
        const int bits = size == CS8 ? 8 : size == CS7 ? 7 : size == CS6 ? 6 : 5;
        const char parity = !(tio.c_cflag & PARENB) ? 'N' : (tio.c_cflag & PARODD) ? 'O' : 'E';
        const int stops = (tio.c_cflag & CSTOPB) ? 2 : 1;
        std::ostringstream text;
        text << baud << ' ' << bits << parity << stops;
        return text.str();
    }

  private:
    void writeAll(const std::uint8_t* bytes, std::size_t count) {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t put = ::write(master_, bytes + done, count - done);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
            } else {
                pollfd entry{master_, POLLOUT, 0};
                if (::poll(&entry, 1, 1000) <= 0) return;
            }
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::filesystem::path link_;
    int com_ = 0;
};

bool readLine(int socket, std::string& buffered, std::string& line) {
    for (;;) {
        const auto end = buffered.find('\n');
        if (end != std::string::npos) {
            line = buffered.substr(0, end);
            buffered.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        std::array<char, 4096> chunk{};
        const ssize_t got = ::recv(socket, chunk.data(), chunk.size(), 0);
        if (got <= 0) return false;
        buffered.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

bool writeLine(int socket, const std::string& line) {
    const std::string text = line + "\n";
    return ::send(socket, text.data(), text.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(text.size());
}

std::string answer(LinkedPty& pty, const std::string& command) {
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    if (verb == "send") {
        int delayMs = 0, gapMs = 0;
        std::string hex;
        words >> delayMs >> gapMs >> hex;
        pty.send(delayMs, gapMs, fromHex(hex));
        return "sent";
    }
    if (verb == "recv") {
        std::size_t max = 0;
        int quietMs = 0;
        words >> max >> quietMs;
        return "got " + toHex(pty.receive(max, quietMs));
    }
    if (verb == "pending") return "pending " + std::to_string(pty.pending());
    if (verb == "line") return "line " + pty.line();
    return "error unknown command " + verb;
}

void serve(int socket, PtyPeerOptions options) {
    LinkedPty pty(options);
    if (pty.com() == 0) {
        writeLine(socket, "error no pseudo-terminal or no free COM name");
    } else if (writeLine(socket, "port COM" + std::to_string(pty.com()))) {
        std::string buffered, command;
        while (readLine(socket, buffered, command)) {
            if (!writeLine(socket, answer(pty, command))) break;
        }
    }
    ::close(socket);
}

}  // namespace

int runPtyPeer(const PtyPeerOptions& options) {
    std::signal(SIGPIPE, SIG_IGN);
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 8) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("tarvel-pty-peer: cannot listen");
        return 1;
    }
    // Written whole and then renamed, so that a waiting script never reads half a number.
    const auto temporary = options.portFile.string() + ".tmp";
    std::ofstream(temporary) << ntohs(address.sin_port) << "\n";
    std::filesystem::rename(temporary, options.portFile);
    for (;;) {
        const int socket = ::accept(listener, nullptr, nullptr);
        if (socket < 0) continue;
        std::thread(serve, socket, options).detach();
    }
}

}  // namespace tarvel::test
