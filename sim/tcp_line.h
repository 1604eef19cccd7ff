#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "sim/host_line.h"

namespace tarvel::sim {

// A TCP listener on loopback carrying the line's bytes raw, like a display's Ethernet
// interface. One host at a time; when it disconnects the next one is accepted.
class TcpLine final : public HostLine {
  public:
    struct OpenResult {
        std::unique_ptr<TcpLine> line;
        std::string error;
    };
    // Port 0 picks a free port; address() tells which.
    static OpenResult open(std::uint16_t port);
    ~TcpLine() override;

    const std::string& address() const override { return address_; }
    std::uint16_t port() const { return port_; }
    int waitDescriptor() override;
    void hangUp() override;
    bool hostConnected() const override { return client_ >= 0; }
    void readAvailable(std::vector<std::uint8_t>& out) override;
    std::uint32_t hostBaud() const override { return 0; }
    void send(std::span<const std::uint8_t> bytes) override;

  private:
    TcpLine(int listener, std::uint16_t port);
    void dropClient();

    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
    std::string address_;
};

}  // namespace tarvel::sim
