#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "image/image_kind.h"
#include "link/update_failure.h"
#include "link/update_stop.h"

namespace tarvel::cli {

// What a technician needs after any ending of a display's run, beside the wizard's status
// text: why it ended so, what state that leaves the display in, and what to do next.
struct FailureReport {
    std::string cause;
    std::string displayState;
    std::string advice;
};

// The words for a failure of an update of the given image kind on the port that reaches
// device (whether the device is still there tells a vanished port from a broken one).
FailureReport describeFailure(const UpdateFailure& failure, ImageKind kind,
                              const std::string& device);

// A successful update of the given kind: main firmware restarts the display (poweredOn:
// whether it said it is on again); the other kinds leave it waiting in its loader.
FailureReport describeSuccess(ImageKind kind, bool poweredOn);

// No display answered; status is the exit status the port failures called for.
FailureReport describeNoDisplay(int status, bool search);

// The display's model does not match main firmware's.
FailureReport describeIncompatible(const std::string& displayModel);

// An update of the given kind that a signal stopped, where the stop found it (failure:
// the engine's record, when the update had begun).
FailureReport describeStop(const UpdateStop& stop, const char* signalName, ImageKind kind,
                           const std::optional<UpdateFailure>& failure);

// A display of several that a signal stopped before its turn came.
FailureReport describeNotStarted(const char* signalName);

}  // namespace tarvel::cli
