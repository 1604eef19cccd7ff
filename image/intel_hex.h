#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/byte_reader.h"

namespace tarvel {

// Intel HEX as the display's files write it. A record is ':' count address (2 bytes,
// big-endian) type data checksum, in upper-case hexadecimal digits only, all its bytes
// plus the count summing to 0 mod 256; characters before the colon are skipped.

// The record types, with the format's own numbers.
enum class RecordType : std::uint8_t {
    Data = 0,
    EndOfFile = 1,
    ExtendedSegmentAddress = 2,
    StartSegmentAddress = 3,
    ExtendedLinearAddress = 4,  // the upper 16 address bits, in the first two data bytes
    StartLinearAddress = 5,
};

// One record as decoded.
struct HexRecord {
    std::uint8_t count = 0;
    std::uint16_t address = 0;
    RecordType type = RecordType::Data;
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

// The upper 16 address bits an extended linear address record carries in its first two
// data bytes, big-endian; none when it holds fewer.
inline std::optional<std::uint32_t> upperAddressOf(const HexRecord& record) {
    if (record.count < 2) return std::nullopt;
    return std::uint32_t{record.data[0]} << 8 | record.data[1];
}

// Skips to the next colon and decodes the record behind it. The one decoder for both
// the image reader and the update, so that what page 1 accepts is what gets sent.
HexStatus decodeHexRecord(ByteReader& in, HexRecord& out);

// "record checksum does not sum to 0" and the like, for people.
const char* describeHexStatus(HexStatus status);

// The 1-based line of the first colon at or after recordStart, to name a failing
// record (failure path only: it reads the file again from the start).
std::uint64_t lineOfRecord(ByteReader& in, std::uint64_t recordStart);

// Hexadecimal digits as the display's files write them: "0" to "9" and "A" to "F" only.

// Digit values by character, -1 for a non-digit (lower case is not a digit here).
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}();

// The value of a character 0..255, -1 when it is not a digit.
inline int hexValue(int c) {
    return kHexDigitValues[static_cast<std::size_t>(c)];
}

// The byte two characters give, or a negative value when they are not a byte.
inline int hexPairValue(const std::uint8_t* chars) {
    return hexValue(chars[0]) * 16 | hexValue(chars[1]);
}

// Decodes count bytes from 2 x count characters into bytes; returns the sum of the
// bytes, or -1 when a pair is not a byte. Several digits are decoded at once, so this is
// the hot path of reading the largest images.
int decodeHexPairs(const std::uint8_t* chars, std::size_t count, std::uint8_t* bytes);

}  // namespace tarvel
