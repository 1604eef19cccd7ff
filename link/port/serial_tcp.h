#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "link/port/clock.h"
#include "link/port/serial_port.h"

namespace tarvel {

inline constexpr std::string_view kTcpScheme = "tcp://";

struct TcpAddress {
    std::string host;
    std::uint16_t port = 0;
};

bool isTcpPortName(std::string_view name);
// "tcp://HOST:PORT" (HOST may be a bracketed IPv6 address); nullopt when malformed.
std::optional<TcpAddress> parseTcpPortName(std::string_view name);

// Connects to a serial device server or a display's Ethernet interface that carries the
// line's byte stream over raw TCP. The port behaves like a serial port: the same read
// and write timeouts; line settings and queue sizes are accepted and ignored.
OpenResult openTcpPort(const std::string& name, Clock& clock);

}  // namespace tarvel
