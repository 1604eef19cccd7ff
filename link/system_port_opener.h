#pragma once
#include <chrono>
#include <string>

#include "link/port_resolver.h"
#include "link/port_state.h"
#include "link/serial_port.h"

namespace tarvel {

// What the real system's opener keeps away from: consoles (unless allowed) and ports
// another program holds, both judged from the system's records before any open.
struct PortGuard {
    HostFiles files;
    bool allowConsole = false;  // an explicit, forced choice of a console port
};

// The PortOpener of the real system: resolves the port name with the resolver it was
// given and opens the device with the backend that fits it (a serial device, or a TCP
// connection for tcp://HOST:PORT).
class SystemPortOpener final : public PortOpener {
  public:
    explicit SystemPortOpener(PortResolver resolver = PortResolver{}, PortGuard guard = {});

    OpenResult open(const std::string& portName, Clock& clock) override;

    const PortResolver& resolver() const { return resolver_; }

  private:
    PortResolver resolver_;
    PortGuard guard_;
    // The device last found free by a full look, and when: an activity closes and reopens
    // its port within moments (to change the rate), and looks through the processes once.
    std::string lastFree_;
    std::chrono::steady_clock::time_point lastFreeAt_{};
};

}  // namespace tarvel
