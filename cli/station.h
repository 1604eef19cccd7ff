#pragma once
#include <CLI/CLI.hpp>

namespace tarvel::cli {

// tarvel-flash station: watches ports and updates each display that appears on one, once,
// until Ctrl+C; EDID serials from a pattern or a list, never handed out twice.
void addStationCommand(CLI::App& app, int& exitStatus);

}  // namespace tarvel::cli
