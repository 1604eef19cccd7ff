#include "sim/tcp_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvel::sim {
namespace {
void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}
}  // namespace

TcpLine::OpenResult TcpLine::open(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {nullptr, systemError("socket")};
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    socklen_t length = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        std::string error = systemError("listen on 127.0.0.1");
        ::close(fd);
        return {nullptr, error};
    }
    setNonBlocking(fd);
    return {std::unique_ptr<TcpLine>(new TcpLine(fd, ntohs(addr.sin_port))), {}};
}

TcpLine::TcpLine(int listener, std::uint16_t port)
    : listener_(listener), port_(port), address_("tcp://127.0.0.1:" + std::to_string(port)) {}

TcpLine::~TcpLine() {
    hangUp();
}

// The connection closes and nobody is listened for any more.
void TcpLine::hangUp() {
    dropClient();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
}

void TcpLine::dropClient() {
    if (client_ >= 0) ::close(client_);
    client_ = -1;
}

int TcpLine::waitDescriptor() {
    return client_ >= 0 ? client_ : listener_;
}

void TcpLine::readAvailable(std::vector<std::uint8_t>& out) {
    if (client_ < 0) {
        client_ = ::accept(listener_, nullptr, nullptr);
        if (client_ < 0) return;
        setNonBlocking(client_);
        int yes = 1;
        setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    }
    std::uint8_t buffer[4096];
    for (;;) {
        ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        return dropClient();  // closed by the host (or broken): wait for the next one
    }
}

void TcpLine::send(std::span<const std::uint8_t> bytes) {
    while (client_ >= 0 && !bytes.empty()) {
        ssize_t n = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

}  // namespace tarvel::sim
