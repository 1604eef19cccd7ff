#pragma once
#include <cstdint>

#include "image/byte_reader.h"
#include "image/hex_record.h"
#include "image/image_findings.h"

namespace tarvel {

enum class RecordStep { Record, EndOfFile, Failed };

// Reads the next valid record for the loader. The end of the file before a colon ends
// the reading; any invalid record fails it, with the reason and where it began.
// recordStart receives the position the search for the record began at.
RecordStep readLoaderRecord(ByteReader& in, HexRecord& record, std::uint64_t& recordStart,
                            ReadingResult& failure);

// The 1-based line of the first colon at or after recordStart (failure path only: it
// reads the file again from the start).
std::uint64_t lineOfRecord(ByteReader& in, std::uint64_t recordStart);

}  // namespace tarvel
