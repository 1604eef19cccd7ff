#pragma once
#include <string>

#include "sim/frame_receiver.h"

namespace tarvel::sim {

// The name the transcript and the fault rules use for a frame: control frames by their
// letters ("MNA", "POW=1"), loader frames by what they do ("sync", "isp-record",
// "firmware-block", "write-flash", ...), unknown ones as "loader-0x42".
std::string frameName(const ReceivedFrame& frame);

}  // namespace tarvel::sim
