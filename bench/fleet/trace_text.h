#pragma once
#include <filesystem>
#include <vector>

#include "link/port/tracing_port.h"

namespace tarvel::bench {

// Reads back a trace file as tarvel-flash --trace writes it: the events the floor needs
// (line speed, timeouts, writes, reads, pauses), with times from the first event.
std::vector<TraceEvent> readTraceFile(const std::filesystem::path& file);

}  // namespace tarvel::bench
