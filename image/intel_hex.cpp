#include "image/intel_hex.h"

#include <bit>
#include <cstring>
#include <span>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARVEL_HEX_SSE2 1
#else
#define TARVEL_HEX_SSE2 0
#endif

namespace tarvel {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kLowBytesOfPairs = 0x00FF00FF00FF00FFu;

// Decodes 8 characters into 4 bytes at once (little-endian hosts); returns their sum,
// or -1 when a character is not a digit. Each byte lane of x is compared by adding a
// bias that carries into its top bit exactly when the character is at or above a bound.
int decodeEight(const std::uint8_t* chars, std::uint8_t* bytes) {
    std::uint64_t x;
    std::memcpy(&x, chars, sizeof x);
    if (x & kHighBits) return -1;
    std::uint64_t atLeast0 = x + kOnes * (0x80 - '0');
    std::uint64_t above9 = x + kOnes * (0x80 - '9' - 1);
    std::uint64_t atLeastA = x + kOnes * (0x80 - 'A');
    std::uint64_t aboveF = x + kOnes * (0x80 - 'F' - 1);
    if ((((atLeast0 & ~above9) | (atLeastA & ~aboveF)) & kHighBits) != kHighBits) return -1;
    // '0'..'9' have bit 6 clear, 'A'..'F' set: their value is the low four bits + 9.
    std::uint64_t digits = (x & kOnes * 0x0F) + 9 * ((x >> 6) & kOnes);
    std::uint64_t pairs = ((digits & kLowBytesOfPairs) << 4) | ((digits >> 8) & kLowBytesOfPairs);
    // One 4-byte store: single-byte stores read back wider stall the processor.
    std::uint64_t packed = (pairs | pairs >> 8) & 0x0000FFFF0000FFFFu;
    auto four = static_cast<std::uint32_t>(packed | packed >> 16);
    std::memcpy(bytes, &four, sizeof four);
    return static_cast<int>((pairs * 0x0001000100010001u) >> 48);
}

#if TARVEL_HEX_SSE2
// Decodes 32 characters into 16 bytes with SSE2; returns their sum, or -1 when a
// character is not a digit.
int decodeThirtyTwo(const std::uint8_t* chars, std::uint8_t* bytes) {
    auto nibbles = [](__m128i c, __m128i& bad) {
        __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)),
                                      _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
        __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('A' - 1)),
                                       _mm_cmplt_epi8(c, _mm_set1_epi8('F' + 1)));
        bad = _mm_or_si128(bad, _mm_andnot_si128(_mm_or_si128(digit, letter), _mm_set1_epi8(-1)));
        return _mm_add_epi8(_mm_and_si128(c, _mm_set1_epi8(0x0F)),
                            _mm_and_si128(letter, _mm_set1_epi8(9)));
    };
    // Each 16-bit lane holds the high digit in its low byte and the low digit above it.
    auto pairs = [](__m128i n) {
        __m128i high = _mm_slli_epi16(_mm_and_si128(n, _mm_set1_epi16(0x00FF)), 4);
        return _mm_or_si128(high, _mm_srli_epi16(n, 8));
    };
    __m128i bad = _mm_setzero_si128();
    __m128i first = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars)), bad);
    __m128i second = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + 16)), bad);
    if (_mm_movemask_epi8(bad) != 0) return -1;
    __m128i result = _mm_packus_epi16(pairs(first), pairs(second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), result);
    __m128i sums = _mm_sad_epu8(result, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
}
#endif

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
        // memchr scans a long run without a colon (a disk image, zeros) at memory speed.
        const void* colon =
            buffered.empty() ? nullptr : std::memchr(buffered.data(), ':', buffered.size());
        if (colon) {
            in.skip(static_cast<std::size_t>(static_cast<const std::uint8_t*>(colon) -
                                             buffered.data()) +
                    1);
            return true;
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

// The sum stays in a local: `bytes` may alias anything.
int decodeHexPairs(const std::uint8_t* chars, std::size_t length, std::uint8_t* bytes) {
    std::size_t i = 0;
    int sum = 0;
#if TARVEL_HEX_SSE2
    for (; i + 16 <= length; i += 16) {
        int sixteen = decodeThirtyTwo(chars + 2 * i, bytes + i);
        if (sixteen < 0) return -1;
        sum += sixteen;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= length; i += 4) {
            int four = decodeEight(chars + 2 * i, bytes + i);
            if (four < 0) return -1;
            sum += four;
        }
    }
    int bad = 0;
    for (; i < length; ++i) {
        int h = hexValue(chars[2 * i]);
        int l = hexValue(chars[2 * i + 1]);
        bad |= h | l;
        bytes[i] = static_cast<std::uint8_t>(h << 4 | (l & 0x0F));
        sum += bytes[i];
    }
    return bad < 0 ? -1 : sum;
}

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
    out.type = static_cast<RecordType>(bytes[2]);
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

std::uint64_t lineOfRecord(ByteReader& in, std::uint64_t recordStart) {
    in.seek(0);
    std::uint64_t line = 1;
    for (;;) {
        int c = in.next();
        if (c == ByteReader::kEnd) break;
        if (c == ':' && in.position() > recordStart) break;
        if (c == '\n') ++line;
    }
    return line;
}

}  // namespace tarvel
