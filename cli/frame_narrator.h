#pragma once
#include <functional>
#include <string>

#include "link/port/serial_port.h"

namespace tarvel::cli {

// --verbose: every frame written and what answered it, as it happens: "sent firmware block
// (4,111 bytes)", "sent firmware block again" for a retry, "answer: ACK", "no answer". A
// PortOpener decorator; each line goes to say (which prints it above the live display).
class NarratingPortOpener final : public PortOpener {
  public:
    using Say = std::function<void(const std::string&)>;
    using PortLabel = std::function<std::string(const std::string&)>;
    // label: the port as people know it, with its device.
    NarratingPortOpener(PortOpener& inner, Say say, PortLabel label)
        : inner_(inner), say_(std::move(say)), label_(std::move(label)) {}
    OpenResult open(const std::string& portName, Clock& clock) override;

  private:
    PortOpener& inner_;
    Say say_;
    PortLabel label_;
};

}  // namespace tarvel::cli
