#include "link/edid_programming.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include "link/checksum.h"

namespace tarvel {
namespace {

// Longer runs of digits are taken as several runs, the next starting at the 129th digit.
constexpr std::size_t kMaxRun = 128;
constexpr std::size_t kHeaderSize = 8;
constexpr std::array<std::uint8_t, kHeaderSize> kEdidHeader{0x00, 0xFF, 0xFF, 0xFF,
                                                            0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t kExtensionCountAt = 126;
constexpr std::size_t kChecksumAt = 127;
constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kWeekAt = 16;
constexpr std::size_t kYearAt = 17;
constexpr std::uint8_t kYearIndexToEdidYear = 20;  // index counts from 2010, EDID from 1990
// The text field of the second descriptor, which starts at 72.
constexpr std::size_t kSerialAt = 77;
constexpr std::size_t kSerialLength = 13;

constexpr int kFirstEdidYear = 2010;
constexpr int kOffsetBeforeFirstYear = 11;  // 2010 began on a Friday: 6 + 5

using Parsed = std::array<std::uint8_t, kEdidBufferSize>;

int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is not a digit in a dump either
}

// Collects the two-digit runs of the dump; returns how many bytes were found (at most 256).
std::size_t parseDump(ByteReader& file, Parsed& bytes) {
    std::size_t n = 0;
    int c = file.next();
    while (n < bytes.size()) {
        while (c != ByteReader::kEnd && hexValue(c) < 0) c = file.next();
        if (c == ByteReader::kEnd) break;
        std::size_t length = 0;
        int value = 0;
        while (c != ByteReader::kEnd && hexValue(c) >= 0 && length < kMaxRun) {
            if (length < 2) value = value * 16 + hexValue(c);
            ++length;
            c = file.next();
        }
        // A run the file ends in, or right after, is not known to be complete.
        if (c == ByteReader::kEnd) break;
        if (length == 2) bytes[n++] = static_cast<std::uint8_t>(value);
    }
    return n;
}

// Lowest position of the header among the parsed bytes, or the size when there is none.
std::size_t findHeader(const Parsed& bytes) {
    for (std::size_t p = 0; p + kHeaderSize <= bytes.size(); ++p)
        if (std::equal(kEdidHeader.begin(), kEdidHeader.end(), bytes.begin() + p)) return p;
    return bytes.size();
}

}  // namespace

std::size_t LoadEdidImage(ByteReader& file, std::span<std::uint8_t, kEdidBufferSize> buffer) {
    Parsed bytes{};
    if (parseDump(file, bytes) < bytes.size()) return 0;
    std::size_t p = findHeader(bytes);
    if (p == bytes.size()) return 0;
    // Aligned to the header; the last p positions get no parsed data and keep the caller's
    // filler.
    std::copy(bytes.begin() + p, bytes.end(), buffer.begin());
    return buffer[kExtensionCountAt] != 0 ? 2 * kBlockSize : kBlockSize;
}

void stampEdid(std::span<std::uint8_t, kEdidBufferSize> buffer, const EdidStamp& stamp) {
    buffer[kYearAt] = static_cast<std::uint8_t>(stamp.yearIndex + kYearIndexToEdidYear);
    buffer[kWeekAt] = stamp.week;
    auto serial = buffer.subspan(kSerialAt, kSerialLength);
    std::fill(serial.begin(), serial.end(), std::uint8_t{' '});
    std::size_t length = std::min(stamp.serialText.size(), kSerialLength);
    std::copy_n(stamp.serialText.begin(), length, serial.begin());
    buffer[kChecksumAt] = zeroSum(buffer.first(kChecksumAt));
}

CalendarDate localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return {local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday)};
}

int weekdayOfNewYear(int year) {
    using namespace std::chrono;
    const sys_days newYear{std::chrono::year{year} / January / 1};
    return static_cast<int>(weekday{newYear}.c_encoding());
}

EdidStamp defaultEdidDate(const CalendarDate& today) {
    using namespace std::chrono;
    const sys_days newYear{std::chrono::year{today.year} / January / 1};
    const sys_days date{std::chrono::year{today.year} / month{today.month} /
                        std::chrono::day{today.day}};
    const int dayOfYear = static_cast<int>((date - newYear).count()) + 1;  // 1 January = 1
    EdidStamp stamp;
    int offset = kOffsetBeforeFirstYear;
    if (today.year >= kFirstEdidYear) {
        stamp.yearIndex = static_cast<std::uint8_t>(today.year - kFirstEdidYear);
        offset = 6 + weekdayOfNewYear(today.year);
    }
    stamp.week = static_cast<std::uint8_t>((dayOfYear + offset) / 7);
    return stamp;
}

}  // namespace tarvel
