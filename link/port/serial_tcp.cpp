#include "link/port/serial_tcp.h"

#include <charconv>
#include <cstring>

#include "link/port/read_deadline.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tarvel {

namespace {

// How long a connection attempt to a device server may take. A network bound, not a
// protocol time, so it is not scaled.
constexpr int kConnectTimeoutMs = 5000;
// How long a new connection is watched for a telnet server's greeting: it comes at once,
// within a round trip of the network.
constexpr int kGreetingWaitMs = 20;

// A device server in telnet mode greets each connection with its negotiation, IAC
// followed by WILL, WONT, DO or DONT; it would double every 0xFF of the frames it passes.
constexpr std::uint8_t kTelnetIac = 0xFF;
constexpr std::uint8_t kTelnetFirstOption = 0xFB;

#ifdef _WIN32
using SocketHandle = SOCKET;
constexpr SocketHandle kNoSocket = INVALID_SOCKET;
int lastSocketError() {
    return WSAGetLastError();
}
bool wouldBlock(int error) {
    return error == WSAEWOULDBLOCK;
}
bool connectPending(int error) {
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}
void closeSocket(SocketHandle s) {
    ::closesocket(s);
}
int pollSocket(WSAPOLLFD* entry, int timeoutMs) {
    return ::WSAPoll(entry, 1, timeoutMs);
}
using PollEntry = WSAPOLLFD;
bool makeNonBlocking(SocketHandle s) {
    u_long on = 1;
    return ::ioctlsocket(s, FIONBIO, &on) == 0;
}
std::string socketMessage(int error) {
    return "socket error " + std::to_string(error);
}
constexpr int kSendFlags = 0;
// Winsock needs starting once per user; the calls are counted by the system.
struct WinsockUse {
    bool started = false;
    WinsockUse() {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockUse() {
        if (started) ::WSACleanup();
    }
};
#else
using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;
int lastSocketError() {
    return errno;
}
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}
bool connectPending(int error) {
    return error == EINPROGRESS;
}
void closeSocket(SocketHandle s) {
    ::close(s);
}
using PollEntry = pollfd;
int pollSocket(pollfd* entry, int timeoutMs) {
    int ready;
    do {
        ready = ::poll(entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready;
}
bool makeNonBlocking(SocketHandle s) {
    const int flags = ::fcntl(s, F_GETFL);
    return flags >= 0 && ::fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
std::string socketMessage(int error) {
    return std::strerror(error);
}
#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;  // a closed peer must not kill the process
#else
constexpr int kSendFlags = 0;
#endif
struct WinsockUse {
    bool started = true;
};
#endif

bool isPermissionError(int error) {
#ifdef _WIN32
    return error == WSAEACCES;
#else
    return error == EACCES || error == EPERM;
#endif
}

LineWait waitFor(SocketHandle s, short events, int timeoutMs) {
    PollEntry entry{};
    entry.fd = s;
    entry.events = events;
    const int ready = pollSocket(&entry, timeoutMs);
    if (ready < 0) return LineWait::Failed;
    if (ready == 0) return LineWait::TimedOut;
    return (entry.revents & events) ? LineWait::Ready : LineWait::Failed;
}

class TcpSerialPort final : public StreamPort {
  public:
    TcpSerialPort(SocketHandle socket, std::unique_ptr<WinsockUse> winsock, Clock& clock)
        : socket_(socket), winsock_(std::move(winsock)), clock_(clock) {}
    ~TcpSerialPort() override { closeSocket(socket_); }
    TcpSerialPort(const TcpSerialPort&) = delete;
    TcpSerialPort& operator=(const TcpSerialPort&) = delete;

    // The far end owns the line: rate and queues are its business.
    bool setQueueSizes(std::size_t, std::size_t) override { return true; }
    bool setLine(std::uint32_t) override { return true; }
    bool purge() override;
    std::size_t write(std::span<const std::uint8_t> bytes) override;
    ReadResult read(std::span<std::uint8_t> buffer) override;

  private:
    // One receive without waiting: bytes, 0 for none yet, -1 for a closed or broken link.
    long receiveSome(std::span<std::uint8_t> into);

    SocketHandle socket_;
    std::unique_ptr<WinsockUse> winsock_;
    Clock& clock_;
};

long TcpSerialPort::receiveSome(std::span<std::uint8_t> into) {
    const auto got =
        ::recv(socket_, reinterpret_cast<char*>(into.data()), static_cast<int>(into.size()), 0);
    if (got > 0) return static_cast<long>(got);
    if (got < 0 && wouldBlock(lastSocketError())) return 0;
    return -1;  // 0 from recv: the peer closed the connection
}

bool TcpSerialPort::purge() {
    // Discard what has already arrived, without waiting for more.
    std::uint8_t sink[512];
    for (;;) {
        const long got = receiveSome(sink);
        if (got == 0) return true;
        if (got < 0) return false;
    }
}

ReadResult TcpSerialPort::read(std::span<std::uint8_t> buffer) {
    return readStream(
        timeouts_, buffer, clock_,
        [this](auto limit) { return waitFor(socket_, POLLIN, pollMilliseconds(limit)); },
        [this](std::span<std::uint8_t> into) { return receiveSome(into); });
}

std::size_t TcpSerialPort::write(std::span<const std::uint8_t> bytes) {
    return writeStream(
        timeouts_, bytes, clock_,
        [this](auto limit) { return waitFor(socket_, POLLOUT, pollMilliseconds(limit)); },
        [this](std::span<const std::uint8_t> from) -> long {
            const auto put = ::send(socket_, reinterpret_cast<const char*>(from.data()),
                                    static_cast<int>(from.size()), kSendFlags);
            if (put < 0 && !wouldBlock(lastSocketError())) return -1;
            return put < 0 ? 0 : static_cast<long>(put);
        });
}

// Connects one resolved address within the connect timeout; the socket or kNoSocket.
SocketHandle connectTo(const addrinfo& address, int& error) {
    int type = address.ai_socktype;
#ifdef SOCK_CLOEXEC
    type |= SOCK_CLOEXEC;  // a program the tool starts (--on-result) must not hold the link
#endif
    SocketHandle s = ::socket(address.ai_family, type, address.ai_protocol);
    if (s == kNoSocket) {
        error = lastSocketError();
        return kNoSocket;
    }
    if (!makeNonBlocking(s)) {
        error = lastSocketError();
        closeSocket(s);
        return kNoSocket;
    }
    if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) != 0) {
        error = lastSocketError();
        if (!connectPending(error) || waitFor(s, POLLOUT, kConnectTimeoutMs) != LineWait::Ready) {
            closeSocket(s);
            return kNoSocket;
        }
        int soError = 0;
        socklen_t length = sizeof soError;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length);
        if (soError != 0) {
            error = soError;
            closeSocket(s);
            return kNoSocket;
        }
    }
    // Frames are small and every exchange waits for an answer: send each at once.
    int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
#ifdef SO_NOSIGPIPE
    // Where send() has no MSG_NOSIGNAL, a closed peer must not kill the process either.
    ::setsockopt(s, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return s;
}

// Whether the server's first bytes are telnet negotiation; they are looked at, not taken.
bool greetsWithTelnet(SocketHandle s) {
    if (waitFor(s, POLLIN, kGreetingWaitMs) != LineWait::Ready) return false;
    char first[2] = {};
    const auto got = ::recv(s, first, sizeof first, MSG_PEEK);
    return got == 2 && static_cast<std::uint8_t>(first[0]) == kTelnetIac &&
           static_cast<std::uint8_t>(first[1]) >= kTelnetFirstOption;
}

}  // namespace

bool isTcpPortName(std::string_view name) {
    return name.starts_with(kTcpScheme);
}

std::optional<TcpAddress> parseTcpPortName(std::string_view name) {
    if (!isTcpPortName(name)) return std::nullopt;
    std::string_view rest = name.substr(kTcpScheme.size());
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    const std::string_view portText = rest.substr(colon + 1);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return std::nullopt;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        return std::nullopt;  // an IPv6 address needs its brackets
    }
    unsigned port = 0;
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc{} || end != portText.data() + portText.size() || port == 0 ||
        port > 65535) {
        return std::nullopt;
    }
    return TcpAddress{std::string(host), static_cast<std::uint16_t>(port)};
}

OpenResult openTcpPort(const std::string& name, Clock& clock) {
    const auto address = parseTcpPortName(name);
    if (!address)
        return OpenResult::failed(OpenError::NotFound, name, "not a tcp://HOST:PORT address");
    auto winsock = std::make_unique<WinsockUse>();
    if (!winsock->started)
        return OpenResult::failed(OpenError::Other, name, "network not available");

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(address->port);
    if (const int error = ::getaddrinfo(address->host.c_str(), service.c_str(), &hints, &found)) {
        return OpenResult::failed(OpenError::NotFound, name, ::gai_strerror(error));
    }
    int error = 0;
    SocketHandle s = kNoSocket;
    for (const addrinfo* at = found; at != nullptr && s == kNoSocket; at = at->ai_next) {
        s = connectTo(*at, error);
    }
    ::freeaddrinfo(found);
    if (s == kNoSocket) {
        if (connectPending(error))
            return OpenResult::failed(OpenError::NotFound, name, "no answer to the connection");
        const OpenError kind =
            isPermissionError(error) ? OpenError::PermissionDenied : OpenError::NotFound;
        return OpenResult::failed(kind, name, socketMessage(error));
    }
    if (greetsWithTelnet(s)) {
        closeSocket(s);
        return OpenResult::failed(OpenError::Refused, name,
                                  "the device server speaks telnet; set the port to raw TCP");
    }
    return OpenResult{
        std::make_unique<TcpSerialPort>(s, std::move(winsock), clock), OpenError::None, {}};
}

}  // namespace tarvel
