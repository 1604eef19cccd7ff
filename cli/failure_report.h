#pragma once
#include <cstdint>
#include <string>

#include "link/update_failure.h"

namespace tarvel::cli {

// What a technician needs after a failed update, beside the wizard's status text: why it
// failed, what state that leaves the display in, and what to do next.
struct FailureReport {
    std::string cause;
    std::string displayState;
    std::string advice;
};

// The words for a failure of an update of the given image kind on the port that reaches
// device (whether the device is still there tells a vanished port from a broken one).
FailureReport describeFailure(const UpdateFailure& failure, std::uint8_t kind,
                              const std::string& device);

}  // namespace tarvel::cli
