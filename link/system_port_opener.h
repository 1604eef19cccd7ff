#pragma once
#include <string>

#include "link/port_resolver.h"
#include "link/serial_port.h"

namespace tarvel {

// The PortOpener of the real system: resolves the port name with the resolver it was
// given and opens the device with the backend that fits it (a serial device, or a TCP
// connection for tcp://HOST:PORT).
class SystemPortOpener final : public PortOpener {
  public:
    explicit SystemPortOpener(PortResolver resolver = PortResolver{});

    OpenResult open(const std::string& portName, Clock& clock) override;

    const PortResolver& resolver() const { return resolver_; }

  private:
    PortResolver resolver_;
};

}  // namespace tarvel
