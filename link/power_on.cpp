#include "link/power_on.h"

#include "link/frames.h"
#include "link/open_link.h"

namespace tarvel {

bool sendPowerOn(const UpdateSession& session, PortOpener& opener, Clock& clock) {
    OpenResult link = OpenLink(ProbeLink, session, opener, clock);
    if (!link.port) return false;
    // Both commands go out whatever style discovery recorded: some displays switch on
    // with the one, some with the other. No answer is read.
    link.port->write(makeControlSet("POW", 1));
    clock.sleep(kPowerOnFramePause);
    link.port->write(makeControlQuery("PON"));
    return true;
}

}  // namespace tarvel
