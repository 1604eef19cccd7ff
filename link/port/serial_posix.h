#pragma once
#include <string>

#include "link/port/clock.h"
#include "link/port/port_state.h"
#include "link/port/serial_port.h"

namespace tarvel {

// Opens a POSIX serial device (a tty, or a pseudo-terminal in tests) exclusively: an
// advisory lock and a UUCP lock file in files.lockDir keep other programs out while it is
// open. A legacy UART slot with no hardware behind it reports OpenError::Absent. The
// line settings as found come back when the port closes.
OpenResult openPosixPort(const std::string& devicePath, Clock& clock, const HostFiles& files = {});

}  // namespace tarvel
