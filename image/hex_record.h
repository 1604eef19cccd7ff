#pragma once
#include <array>
#include <cstdint>

#include "image/byte_reader.h"

namespace tarvel {

// One Intel HEX record as decoded: ':' count address(2, big-endian) type data checksum,
// upper-case hexadecimal digits only, all bytes plus the count summing to 0 mod 256.
struct HexRecord {
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    std::uint8_t type = 0;
    std::array<std::uint8_t, 255> data{};
};

enum class HexStatus {
    Ok,
    EndOfFile,    // no colon before the end of the file
    BadCount,     // the two count characters are not a byte
    BadDigits,    // a character of the record is not an upper-case hexadecimal digit
    Truncated,    // the file ended inside the record
    BadChecksum,  // the record does not sum to 0
};

// Skips to the next colon and decodes the record behind it. The one decoder for both
// the loader and the update, so that what page 1 accepts is what gets sent.
HexStatus decodeHexRecord(ByteReader& in, HexRecord& out);

// "record checksum does not sum to 0" and the like, for people.
const char* describeHexStatus(HexStatus status);

}  // namespace tarvel
