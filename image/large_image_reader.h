#pragma once
#include "image/byte_reader.h"
#include "image/image_findings.h"

namespace tarvel {

// The large file reading: every record to the end of the file (an end-of-file record
// has no special meaning here), the start segment record deciding the kind, and the
// embedded EDID and version picked up on the way. Nothing of the image is kept.
ReadingResult readLargeImage(ByteReader& in, ImageFindings& findings);

}  // namespace tarvel
