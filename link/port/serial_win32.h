#pragma once
#include <string>

#include "link/port/clock.h"
#include "link/port/serial_port.h"

namespace tarvel {

// Opens a Windows COM device ("\\.\COMn") exclusively, without overlapped I/O.
OpenResult openWin32Port(const std::string& devicePath, Clock& clock);

}  // namespace tarvel
