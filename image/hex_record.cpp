#include "image/hex_record.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "image/hex_digits.h"

namespace tarvel {
namespace {

// Reads two characters as a byte: the value, -1 for a non-digit, -2 at the end.
int readByte(ByteReader& in) {
    int hi = in.next();
    if (hi == ByteReader::kEnd) return -2;
    int lo = in.next();
    if (lo == ByteReader::kEnd) return -2;
    int h = hexValue(hi);
    int l = hexValue(lo);
    if ((h | l) < 0) return -1;
    return h * 16 + l;
}

// Moves past the next colon; false at the end of the data. Scans the buffer directly:
// the colon is usually two characters away, after a line end.
bool skipToColon(ByteReader& in) {
    for (;;) {
        std::span<const std::uint8_t> buffered = in.buffered();
        for (std::size_t i = 0; i < buffered.size(); ++i) {
            if (buffered[i] == ':') {
                in.skip(i + 1);
                return true;
            }
        }
        in.skip(buffered.size());
        int c = in.next();  // refills the buffer
        if (c == ByteReader::kEnd) return false;
        if (c == ':') return true;
    }
}

// Reads the pairs one character at a time, for records that cross the buffer's end.
HexStatus readPairs(ByteReader& in, std::size_t length, std::uint8_t* bytes, unsigned& sum,
                    bool& digitsOk) {
    for (std::size_t i = 0; i < length; ++i) {
        int b = readByte(in);
        if (b == -2) return HexStatus::Truncated;
        digitsOk &= b >= 0;
        bytes[i] = static_cast<std::uint8_t>(b);
        sum += bytes[i];
    }
    return HexStatus::Ok;
}

int readCount(ByteReader& in) {
    std::span<const std::uint8_t> buffered = in.buffered();
    if (buffered.size() < 2) return readByte(in);
    in.skip(2);
    int h = hexValue(buffered[0]);
    int l = hexValue(buffered[1]);
    return (h | l) < 0 ? -1 : h * 16 + l;
}

// Copies in fixed 16-byte steps, which the compiler does inline, and the rest at once.
void copyData(const std::uint8_t* from, std::size_t count, std::uint8_t* to) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) std::memcpy(to + i, from + i, 16);
    if (i < count) std::memcpy(to + i, from + i, count - i);
}

}  // namespace

HexStatus decodeHexRecord(ByteReader& in, HexRecord& out) {
    if (!skipToColon(in)) return HexStatus::EndOfFile;
    int count = readCount(in);
    if (count == -2) return HexStatus::Truncated;
    if (count < 0) return HexStatus::BadCount;
    out.count = static_cast<std::uint8_t>(count);

    // The whole record is read before it is judged, as a fixed-length field. Decoding
    // into a local array keeps the reader's state in registers.
    const std::size_t length = static_cast<std::size_t>(count) + 4;  // address, type, data, sum
    std::array<std::uint8_t, 255 + 4> bytes;
    unsigned sum = static_cast<unsigned>(count);
    bool digitsOk = true;
    std::span<const std::uint8_t> buffered = in.buffered();
    if (buffered.size() >= 2 * length) {
        // The whole record is in the buffer: the data goes straight to `out`.
        const std::uint8_t* chars = buffered.data();
        std::size_t dataChars = 2 * static_cast<std::size_t>(count);
        int high = hexPairValue(chars);
        int low = hexPairValue(chars + 2);
        int type = hexPairValue(chars + 4);
        int data = decodeHexPairs(chars + 6, static_cast<std::size_t>(count), out.data.data());
        int check = hexPairValue(chars + 6 + dataChars);
        digitsOk = (high | low | type | data | check) >= 0;
        sum += static_cast<unsigned>(high + low + type + data + check);
        bytes[0] = static_cast<std::uint8_t>(high);
        bytes[1] = static_cast<std::uint8_t>(low);
        bytes[2] = static_cast<std::uint8_t>(type);
        in.skip(2 * length);
        if (!digitsOk) return HexStatus::BadDigits;
    } else {
        if (readPairs(in, length, bytes.data(), sum, digitsOk) == HexStatus::Truncated)
            return HexStatus::Truncated;
        copyData(bytes.data() + 3, static_cast<std::size_t>(count), out.data.data());
    }
    if (!digitsOk) return HexStatus::BadDigits;
    if (sum % 256 != 0) return HexStatus::BadChecksum;
    out.address = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    out.type = bytes[2];
    return HexStatus::Ok;
}

const char* describeHexStatus(HexStatus status) {
    switch (status) {
        case HexStatus::Ok:
            return "record is valid";
        case HexStatus::EndOfFile:
            return "no record before the end of the file";
        case HexStatus::BadCount:
            return "record byte count is not two upper-case hexadecimal digits";
        case HexStatus::BadDigits:
            return "record holds a character that is not an upper-case hexadecimal digit";
        case HexStatus::Truncated:
            return "file ends inside a record";
        case HexStatus::BadChecksum:
            return "record checksum does not sum to 0";
    }
    return "unknown record error";
}

}  // namespace tarvel
