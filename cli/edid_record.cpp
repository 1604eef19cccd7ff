#include "cli/edid_record.h"

#include "cli/edid_serial_text.h"
#include "image/sha256.h"
#include "link/edid_programming.h"

namespace tarvel::cli {

Json edidStampJson(const UpdateSession& session, const UpdateDownloads& downloads) {
    return Json{{"serial", serialTextAsUtf8(session.edidSerialText)},
                {"yearIndex", session.edidYearIndex},
                {"year", kEdidYearBase + session.edidYearIndex},
                {"week", session.edidWeek},
                {"bytes", downloads.stampedEdid.size()},
                {"sha256", sha256Hex(downloads.stampedEdid)}};
}

}  // namespace tarvel::cli
