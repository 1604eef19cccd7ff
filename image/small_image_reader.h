#pragma once
#include "image/byte_reader.h"
#include "image/image_findings.h"
#include "image/small_image.h"

namespace tarvel {

// Reads the records of a small image into memory (16-bit addresses below 0x8000, no
// extended addresses) up to the end-of-file record. Does not identify it.
ReadingResult readSmallImageRecords(ByteReader& in, SmallImage& image);

// The small file reading: the records, then the search that identifies them.
ReadingResult readSmallImage(ByteReader& in, ImageFindings& findings);

}  // namespace tarvel
