#include "image/hex_record.h"

namespace tarvel {
namespace {

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is not a digit here
}

// Reads two characters as a byte: the value, -1 for a non-digit, -2 at the end.
int readByte(ByteReader& in) {
    int hi = in.next();
    if (hi == ByteReader::kEnd) return -2;
    int lo = in.next();
    if (lo == ByteReader::kEnd) return -2;
    int h = hexValue(hi);
    int l = hexValue(lo);
    if (h < 0 || l < 0) return -1;
    return h * 16 + l;
}

}  // namespace

HexStatus decodeHexRecord(ByteReader& in, HexRecord& out) {
    for (;;) {
        int c = in.next();
        if (c == ByteReader::kEnd) return HexStatus::EndOfFile;
        if (c == ':') break;
    }
    int count = readByte(in);
    if (count == -2) return HexStatus::Truncated;
    if (count < 0) return HexStatus::BadCount;
    out.count = static_cast<std::uint8_t>(count);

    // The whole record is read before it is judged, as a fixed-length field.
    unsigned sum = static_cast<unsigned>(count);
    bool digitsOk = true;
    std::uint8_t head[3] = {};
    for (int i = 0; i < count + 4; ++i) {
        int b = readByte(in);
        if (b == -2) return HexStatus::Truncated;
        if (b < 0) {
            digitsOk = false;
            continue;
        }
        sum += static_cast<unsigned>(b);
        if (i < 3)
            head[i] = static_cast<std::uint8_t>(b);
        else if (i < count + 3)
            out.data[static_cast<std::size_t>(i - 3)] = static_cast<std::uint8_t>(b);
    }
    if (!digitsOk) return HexStatus::BadDigits;
    if (sum % 256 != 0) return HexStatus::BadChecksum;
    out.address = static_cast<std::uint16_t>(head[0] << 8 | head[1]);
    out.type = head[2];
    return HexStatus::Ok;
}

const char* describeHexStatus(HexStatus status) {
    switch (status) {
        case HexStatus::Ok: return "record is valid";
        case HexStatus::EndOfFile: return "no record before the end of the file";
        case HexStatus::BadCount: return "record byte count is not two upper-case hexadecimal digits";
        case HexStatus::BadDigits: return "record holds a character that is not an upper-case hexadecimal digit";
        case HexStatus::Truncated: return "file ends inside a record";
        case HexStatus::BadChecksum: return "record checksum does not sum to 0";
    }
    return "unknown record error";
}

}  // namespace tarvel
