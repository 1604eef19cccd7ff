#pragma once
#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "link/port/port_resolver.h"
#include "link/port/port_state.h"
#include "link/port/serial_port.h"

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
    // The look through the process table an open checks against: the one taken for this
    // run's first opens (a search opens many devices within moments), or a fresh one when
    // the device was opened before, so that a program that took it since is seen.
    const DeviceHolders* holdersFor(const std::string& device);

    PortResolver resolver_;
    PortGuard guard_;
    std::optional<DeviceHolders> shared_;
    std::chrono::steady_clock::time_point sharedAt_{};
    std::set<std::string> opened_;
};

}  // namespace tarvel
