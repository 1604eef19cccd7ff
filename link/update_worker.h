#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/observer.h"
#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/result_codes.h"
#include "link/update_downloads.h"
#include "link/update_session.h"
#include "link/update_stop.h"

namespace tarvel {

// The whole update of the loaded image onto the display found by discovery: the start
// wait, then the main firmware, sub-micro or EDID sequence chosen by the image kind.
// Status texts and progress (range 0..100) go to the observer. The image file is read and
// checked whole before the port is opened, and what is sent are the downloads built from
// that reading: a file that would fail half-way never leaves an erased display, and a file
// changed or removed during the update changes nothing on the wire. Returns the result;
// delivering it is the caller's business.
UpdateResult runUpdate(UpdateSession& session, PortOpener& opener, Clock& clock,
                       EngineObserver& observer);
// The same with downloads the caller built (and checked) from the session's image.
UpdateResult runUpdate(UpdateSession& session, const UpdateDownloads& downloads, PortOpener& opener,
                       Clock& clock, EngineObserver& observer);
// The same, stoppable: a stop requested before the first frame that changes the flash ends
// the update before that frame. (Frames stop when the opener and clock are the
// StoppablePortOpener and StoppableClock of the same stop.)
UpdateResult runUpdate(UpdateSession& session, const UpdateDownloads& downloads, PortOpener& opener,
                       Clock& clock, EngineObserver& observer, UpdateStop& stop);

// One phase of an update: the status text that begins it (empty for the start wait, which
// comes before any text) and the pauses the phase takes when every frame is answered at once.
struct PhasePauses {
    std::string status;
    Millis pauses{0};
};
using PauseSchedule = std::vector<PhasePauses>;

// The pauses an update of these downloads takes, phase by phase in the order they come:
// the start wait, the protocol's fixed waits for the session's settings, and the flash
// write of sub-micro and MCU-board code at the pace the loader is polled for. With the
// time the bytes take on the link, this is the whole update: what an honest time left adds
// up. By phase, so that the pauses of retries take only from their own phase's share.
PauseSchedule pauseSchedule(const UpdateSession& session, const UpdateDownloads& downloads);
// All of them.
Millis scheduledPauses(const UpdateSession& session, const UpdateDownloads& downloads);

// Upper bound on restarts from the sync frame after an ISP record was refused.
inline constexpr int kMaxIspRestarts = 3;

}  // namespace tarvel
