#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "cli/json_records.h"
#include "cli/port_choice.h"
#include "link/discovery.h"
#include "link/port/system_port_opener.h"

namespace tarvel::cli {

// What tarvel-flash says about ports: which device a port name reaches and how it is shown,
// why ports could not be opened or were not the display, and the exit status that calls for.

// Prints why ports that exist could not be opened or were left alone, with the way to get
// access when permissions were the cause and no display was found elsewhere.
void reportPortFailures(const std::vector<PortOpenFailure>& failures, const PortChoice& choice,
                        bool found, std::FILE* out);
// The way to get access to the serial ports, when one that exists was refused for
// permission (the caller knows no display was found elsewhere).
void printAccessAdvice(const std::vector<PortOpenFailure>& failures, std::FILE* out);
// The exit status these failures call for when no display was found: port in use, console
// named (fixedPort), access denied, or no display.
int portFailureStatus(const std::vector<PortOpenFailure>& failures, bool fixedPort);

// Why each port tried was not the display, one line each ("COM2 (/dev/ttyS1): no such
// device"); absent ports of a search are counted in one line.
std::vector<std::string> probeLines(const std::vector<PortProbe>& probes, const PortChoice& choice);
// The same as a JSON list: port (as named), device, outcome, reason.
Json probesJson(const std::vector<PortProbe>& probes, const PortChoice& choice);

}  // namespace tarvel::cli
