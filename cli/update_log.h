#pragma once
#include <chrono>
#include <string>

#include "cli/json_records.h"
#include "cli/update_run.h"

namespace tarvel::cli {

using LogClock = std::chrono::system_clock;

// Where and when one display's run happened.
struct DisplayRun {
    std::string port;    // as the user named it
    std::string device;  // what was opened
    LogClock::time_point started;
    LogClock::time_point ended;
};

// One display's run as --json prints it when the run ends: how it ended (outcome, exit
// status, the engine's result), why, the display's state and the next step, the display
// found, the image (with the SHA-256 of the bytes the load checked and the update sent)
// and, for an EDID, what was stamped.
Json displayRecord(const DisplayRun& run, const UpdateSession& session, const RunEnd& end,
                   const PortChoice& choice);

// The record a technician keeps of which display got which firmware: the display record
// with the time it began, appended as one line to the --log file, so that the log and the
// JSON always agree.
Json logRecord(const DisplayRun& run, const UpdateSession& session, const RunEnd& end,
               const PortChoice& choice);

// Appends the record as one line, written at once, so that the lines of displays
// updated side by side (or by other runs) never mix; says so on stderr when it cannot.
void appendToLog(const std::string& file, const Json& record);

}  // namespace tarvel::cli
