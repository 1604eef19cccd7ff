#pragma once

#include "link/clock.h"
#include "link/serial_port.h"
#include "link/update_session.h"

namespace tarvel {

// The results page's one-shot power-on: opens portName with ProbeLink, writes "POW"
// set 1, waits 500 ms, writes "PON" and closes. Nothing is read. Returns false (and
// sends nothing) when the port does not open.
bool SendPowerOn(const UpdateSession& session, PortOpener& opener, Clock& clock);

inline constexpr Millis kPowerOnFramePause{500};

}  // namespace tarvel
