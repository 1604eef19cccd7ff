#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "cli/fleet_display.h"
#include "cli/live_screen.h"

namespace tarvel::cli {

// The live table's lines for a terminal of this size: a line per display (port and device,
// model, phase, percent, rate, time left), fitted to the columns by dropping the rate
// first, then narrowing the phase, the model and the port, then dropping the model; with
// more displays than rows, those still running or failed come first and the rest are
// counted on the last line. Done in green, failed in red when colour is on.
std::vector<std::string> tableLines(const std::vector<DisplayView>& views, const TerminalSize& size,
                                    bool colour);

// After the run: port, model, result, duration, and the cause for each failure.
void printSummary(std::FILE* out, const std::vector<DisplayView>& views, bool colour);

}  // namespace tarvel::cli
