#pragma once
#include <string>

#include "link/clock.h"
#include "link/serial_port.h"

namespace tarvel {

// Opens a POSIX serial device (a tty, or a pseudo-terminal in tests) exclusively, in raw
// 8N1 mode. A legacy UART slot with no hardware behind it reports OpenError::Absent.
OpenResult openPosixPort(const std::string& devicePath, Clock& clock);

}  // namespace tarvel
