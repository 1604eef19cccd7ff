#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarvel::test {

// The test's end of a control connection to tarvel-pty-peer (tests/windows/pty_peer.h):
// one pseudo-terminal, reachable as comName(), whose far end this object drives.
class PeerClient {
  public:
    // Connects to the peer named by the environment variable TARVEL_PTY_PEER
    // ("127.0.0.1:PORT"); connected() is false when there is none.
    PeerClient();
    ~PeerClient();
    PeerClient(const PeerClient&) = delete;
    PeerClient& operator=(const PeerClient&) = delete;

    bool connected() const { return !comName_.empty(); }
    const std::string& comName() const { return comName_; }  // "COM20"
    const std::string& problem() const { return problem_; }

    // Starts sending to the host after delayMs, gapMs between single bytes; returns at
    // once. finishSend() waits until the peer has written them all.
    void startSend(const std::vector<std::uint8_t>& bytes, int delayMs = 0, int gapMs = 0);
    bool finishSend();
    // What the host wrote: up to max bytes, until quietMs pass with nothing new.
    std::vector<std::uint8_t> received(std::size_t max, int quietMs);
    // Bytes waiting in the host's input queue.
    int pending();
    // The host's line settings, as "BAUD 8N1".
    std::string line();

  private:
    void sendLine(const std::string& line);
    std::string readLine();

    std::uintptr_t socket_;
    std::string buffered_;
    std::string comName_;
    std::string problem_;
};

}  // namespace tarvel::test
