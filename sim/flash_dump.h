#pragma once
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "sim/display_report.h"

namespace tarvel::sim {

// The summary written beside a flash dump: state, buffers as hex, counts.
nlohmann::ordered_json summaryJson(const DisplayReport& report);

// Writes the main flash (lowest to highest written address, 0xFF in gaps) to file and the
// summary to file + ".json". Returns why it failed, empty on success.
std::string writeFlashDump(const DisplayReport& report, const std::filesystem::path& file);

}  // namespace tarvel::sim
