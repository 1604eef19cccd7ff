#pragma once
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/update_run.h"

namespace tarvel::cli {

using LogClock = std::chrono::system_clock;

// The record a technician keeps of which display got which firmware: one JSON line per
// display and run, appended to the --log file. Its digest is of the bytes the image's load
// checked and the update sent, whatever the file holds by the time the record is written.
struct LogRun {
    std::string port;    // as the user named it
    std::string device;  // what was opened
    std::string imageFile;
    LogClock::time_point started;
    LogClock::time_point ended;
};
nlohmann::ordered_json logRecord(const LogRun& run, const UpdateSession& session,
                                 const RunEnd& end);

// Appends the record as one line, written at once, so that the lines of displays
// updated side by side (or by other runs) never mix; says so on stderr when it cannot.
void appendToLog(const std::string& file, const nlohmann::ordered_json& record);

}  // namespace tarvel::cli
