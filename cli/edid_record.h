#pragma once
#include "cli/json_records.h"
#include "link/update_downloads.h"
#include "link/update_session.h"

namespace tarvel::cli {

// What an EDID update writes beside the file's own bytes: the serial, year and week
// stamped, and the SHA-256 of the stamped bytes sent (128 or 256), so that the records of
// two displays stamped with different serials tell them apart.
Json edidStampJson(const UpdateSession& session, const UpdateDownloads& downloads);

}  // namespace tarvel::cli
