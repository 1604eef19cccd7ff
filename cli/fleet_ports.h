#pragma once
#include <string>
#include <vector>

#include "cli/link_options.h"
#include "cli/port_choice.h"

namespace tarvel::cli {

// One display's port as the user named it, and how the engine reaches it.
struct FleetPort {
    std::string text;
    PortChoice choice;
    std::string label;   // as every message shows it (PortNames::shown)
    std::string device;  // what is opened
};

struct FleetPortList {
    std::vector<FleetPort> ports;
    std::string error;  // for people: a port that is none, an unreadable list
};

// The ports of --port (each time given) and of the --ports-file (one a line, # starts a
// comment), in that order, without repeats.
// Each with the settings file's port map, as for one port.
FleetPortList listedPorts(const LinkOptions& link, const std::string& portsFile);

// Every COM port whose device is there to be probed (through the port map), for --all; in
// the order a search tries them, so the port map and USB adapters come first.
FleetPortList everyPresentPort(const LinkOptions& link);

// The file name of a port's trace in the --trace folder, one of its own for each port name.
std::string traceFileName(const std::string& portText);

}  // namespace tarvel::cli
