#pragma once
#include <string>

#include "link/result_codes.h"
#include "link/update_session.h"

namespace tarvel {

struct PrecheckOutcome {
    UpdateResult failure = 0;  // 0 when the file is good to send
    std::string reason;        // for people, when it is not

    bool ok() const { return failure == 0; }
};

// Runs the update's own file reader over the whole image before any frame is sent:
// BuildFirmwareBlock to the end for main firmware, LoadSubMicroImage and LoadEdidImage
// for the other kinds. A file that cannot be opened or is unusable (a main firmware file
// without data included) gives ResultOpenFileFailed, a HEX error in a main firmware file
// ResultUpdateFailed. A kind without a sequence of its own passes unread: the main
// sequence ends for it before any file is read.
PrecheckOutcome precheckImage(const UpdateSession& session);

}  // namespace tarvel
