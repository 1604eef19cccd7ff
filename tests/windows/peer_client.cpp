#include "tests/windows/peer_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <array>
#include <cstdlib>

#include "base/hex_text.h"

namespace tarvel::test {
namespace {

std::string toHex(const std::vector<std::uint8_t>& bytes) {
    return bytes.empty() ? "-" : hexText(bytes);
}

std::vector<std::uint8_t> fromHex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    if (text == "-") return bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string afterWord(const std::string& line, const std::string& word) {
    return line.rfind(word + " ", 0) == 0 ? line.substr(word.size() + 1) : std::string();
}

}  // namespace

PeerClient::PeerClient() : socket_(INVALID_SOCKET) {
    const char* peer = std::getenv("TARVEL_PTY_PEER");
    if (!peer || !*peer) {
        problem_ = "TARVEL_PTY_PEER is not set (scripts/windows-test starts the peer)";
        return;
    }
    const std::string address = peer;
    const auto colon = address.rfind(':');
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<u_short>(std::atoi(address.c_str() + colon + 1)));
    inet_pton(AF_INET, address.substr(0, colon).c_str(), &target.sin_addr);
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET ||
        ::connect(s, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
        problem_ = "cannot reach tarvel-pty-peer at " + address;
        if (s != INVALID_SOCKET) closesocket(s);
        return;
    }
    socket_ = s;
    const std::string greeting = readLine();
    comName_ = afterWord(greeting, "port");
    if (comName_.empty()) problem_ = "tarvel-pty-peer: " + greeting;
}

PeerClient::~PeerClient() {
    if (socket_ != INVALID_SOCKET) closesocket(static_cast<SOCKET>(socket_));
}

void PeerClient::startSend(const std::vector<std::uint8_t>& bytes, int delayMs, int gapMs) {
    sendLine("send " + std::to_string(delayMs) + " " + std::to_string(gapMs) + " " + toHex(bytes));
}

bool PeerClient::finishSend() {
    return readLine() == "sent";
}

std::vector<std::uint8_t> PeerClient::received(std::size_t max, int quietMs) {
    sendLine("recv " + std::to_string(max) + " " + std::to_string(quietMs));
    return fromHex(afterWord(readLine(), "got"));
}

int PeerClient::pending() {
    sendLine("pending");
    const std::string count = afterWord(readLine(), "pending");
    return count.empty() ? -1 : std::atoi(count.c_str());
}

std::string PeerClient::line() {
    sendLine("line");
    return afterWord(readLine(), "line");
}

void PeerClient::sendLine(const std::string& line) {
    const std::string text = line + "\n";
    ::send(static_cast<SOCKET>(socket_), text.data(), static_cast<int>(text.size()), 0);
}

std::string PeerClient::readLine() {
    for (;;) {
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        std::array<char, 4096> chunk{};
        const int got =
            ::recv(static_cast<SOCKET>(socket_), chunk.data(), static_cast<int>(chunk.size()), 0);
        if (got <= 0) return {};
        buffered_.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace tarvel::test
