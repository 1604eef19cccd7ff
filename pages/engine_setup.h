#pragma once
#include <QtGlobal>

#include "app/app_config.h"
#include "link/clock.h"
#include "link/system_port_opener.h"

namespace tarvel::pages {

// The factor by which the pages' clock shortens every protocol pause and port timeout.
// 1 (real time) unless the environment variable TARVEL_TIME_SCALE holds a number in
// (0, 1]; only tests set it, to run whole updates against the simulated display quickly.
double pageTimeScale();

// The clock the pages hand to the engine.
inline SystemClock makePageClock() {
    return SystemClock(pageTimeScale());
}

// The system's ports, with the COM-port map of the configuration.
inline SystemPortOpener makePortOpener(const AppConfig& config) {
    return SystemPortOpener(PortResolver(config.portMap));
}

}  // namespace tarvel::pages
