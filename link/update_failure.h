#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/port/serial_port.h"

namespace tarvel {

// Why an update ended without success, as the sequence saw it. The engine says what
// happened; the wizard shows its fixed texts and the command-line tool chooses the words
// and the advice.
enum class FailureCause : std::uint8_t {
    PortNotOpened,  // the open, or the reopen at the loader's rate, failed (detail: why)
    ImageUnusable,  // the image file could not be read whole (detail: why)
    LinkError,      // a read on the open port failed: the device went away or broke
    WriteFailed,    // a frame did not go out whole: the device went away, broke or stalled
    NoAnswer,       // nothing arrived within the read's time limit
    Refused,        // the display answered NAK to every attempt
    WrongAnswer,    // an answer, but not the one expected
    Stopped,        // a stop request ended the update
};

struct UpdateFailure {
    FailureCause cause = FailureCause::NoAnswer;
    std::string frame;  // what was sent last: "firmware block", "ISP record", "erase frame", ...
    std::size_t number = 0;                // 1-based, for blocks and records; 0 when single
    std::optional<std::uint32_t> address;  // firmware blocks: address; block downloads: offset
    int attempts = 0;                      // how often the frame was sent
    std::uint32_t waitedMs = 0;            // NoAnswer: the read's time limit, protocol time
    std::vector<std::uint8_t> answer;      // WrongAnswer / Refused: the last answer's bytes
    bool flashChanged = false;  // the display's flash (or EDID memory) was already touched
    // The new firmware is written and checked: only the restart frame did not get through,
    // and the display waits in its loader.
    bool flashWritten = false;
    // The display was asked to enter its loader ("URT"): it no longer runs its firmware,
    // even while its flash is unchanged.
    bool updateModeRequested = false;
    std::string detail;                     // PortNotOpened, ImageUnusable: the system's own words
    OpenError openError = OpenError::None;  // PortNotOpened: why the open failed
    std::optional<PortState> portState;     // PortNotOpened: who holds the port, if known
};

}  // namespace tarvel
