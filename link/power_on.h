#pragma once
#include <optional>

#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/update_session.h"

namespace tarvel {

// The results page's one-shot power-on: opens portName with ProbeLink, writes "POW"
// set 1, waits 500 ms, writes "PON" and closes. Nothing is read. Returns false (and
// sends nothing) when the port does not open.
bool sendPowerOn(const UpdateSession& session, PortOpener& opener, Clock& clock);

// After the power-on frames: whether the display says it is switched on, asked as
// discovery asks, at the control side's rate ("RPO", then "POW" when that gets too short
// an answer). nullopt when the port does not open or nothing answers.
std::optional<bool> queryPoweredOn(const UpdateSession& session, PortOpener& opener, Clock& clock);

// What the display sees between the end of a successful update and the power-on frames.
// The wizard spaces them with its pages' timers, tarvel-flash with its clock; both take
// the times from here, so that a display restarting after its update gets the same two
// seconds from either program.

// The result's text stays on the updating page this long before the page changes.
inline constexpr Millis kResultShownFor{1000};
// The results page switches the display on this long after it appears.
inline constexpr Millis kPowerOnDelay{1000};
// Between the "POW" and the "PON" frame.
inline constexpr Millis kPowerOnFramePause{500};

// The pauses from a successful update's end to the answer of queryPoweredOn: the two waits
// above, and those of sendPowerOn and of the two links opened.
Millis powerOnPauses(const UpdateSession& session);

}  // namespace tarvel
