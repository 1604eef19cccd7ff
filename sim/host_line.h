#pragma once
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace tarvel::sim {

// The display's end of the line to the host: a pseudo-terminal master or a TCP socket.
// The host closes and reopens its end several times per update; the line survives that.
class HostLine {
  public:
    virtual ~HostLine() = default;
    // What the host opens: the pty slave path or "tcp://127.0.0.1:PORT".
    virtual const std::string& address() const = 0;
    // The descriptor to wait on for input (or, for TCP, for a host to connect); -1 while no
    // host holds the line, which the caller then checks again after a short pause.
    virtual int waitDescriptor() = 0;
    // Whether a host holds the line open now.
    virtual bool hostConnected() const = 0;
    // Called when the descriptor is ready: appends what the host sent.
    virtual void readAvailable(std::vector<std::uint8_t>& out) = 0;
    // The speed the host set on its end; 0 when the line does not carry one.
    virtual std::uint32_t hostBaud() const = 0;
    // Bytes sent while no host holds the line are lost, as on a real wire.
    virtual void send(std::span<const std::uint8_t> bytes) = 0;
    // Ends the line for good, as a pulled cable or adapter does: the host's open port
    // fails from then on (a pty's slave vanishes, a connection closes) and no host can
    // reach the display again.
    virtual void hangUp() = 0;
};

// "what: " and the system's words for errno, for a line that could not be set up.
inline std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace tarvel::sim
