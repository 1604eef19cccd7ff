#pragma once
#include <string>

#include "link/port/port_resolver.h"

namespace tarvel::cli {

// Which device each port name reaches in one run, and how tarvel-flash shows it: the one
// answer every message, trace line, JSON object and log record asks. Made once, when the
// run's port is chosen (PortChoice::names), from the settings file's port map with the
// device --port named on top.
class PortNames {
  public:
    PortNames() = default;
    // settings: the settings file's map; named: the device --port named, by the COM
    // number that stands for it.
    PortNames(const PortResolver::Overrides& settings, PortResolver::Overrides named);

    // What opens the ports of the run, and orders its search.
    const PortResolver& resolver() const { return resolver_; }
    // The device a port name reaches; empty when none.
    std::string device(const std::string& portName) const;
    // The port as the user named it: the device path or tcp:// address --port gave, else
    // "COMn" (never the system's own spelling, such as \\.\COM5).
    std::string asNamed(const std::string& portName) const;
    // The port as named, with the device behind it: "COM5 (/dev/ttyUSB0)"; the device path
    // or address alone when --port named it; plain "COM5" where the name is the device
    // (Windows).
    std::string shown(const std::string& portName) const;

  private:
    PortResolver resolver_;
    PortResolver::Overrides named_;
};

}  // namespace tarvel::cli
