#pragma once
#include "image/byte_reader.h"
#include "image/image_reading.h"

namespace tarvel {

// The large file reading: every record to the end of the file (an end-of-file record
// has no special meaning here), the start segment record deciding the kind, and the
// embedded EDID and the version signature picked up on the way. Nothing of the image is
// kept.
//
// The version: the data record after the lower signature ("June 18, 2007 6:", below
// upper address 0x80) holds it in bytes 12 to 14; after the upper signature ("Jan 28,
// 2010 17:") and the next extended linear address record, the next data record holds it
// as text.
ReadingResult readLargeImage(ByteReader& in, ImageFindings& findings);

}  // namespace tarvel
