#include "link/edid_programming.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <vector>

#include "image/edid_text.h"
#include "link/checksum.h"

namespace tarvel {
namespace {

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

}  // namespace

std::size_t LoadEdidImage(ByteReader& file, std::span<std::uint8_t, kEdidBufferSize> buffer) {
    return LoadEdidImage(readEdidTokens(file), buffer);
}

std::size_t LoadEdidImage(std::span<const std::uint8_t> bytes,
                          std::span<std::uint8_t, kEdidBufferSize> buffer) {
    if (bytes.size() < kEdidBufferSize) return 0;
    const std::size_t header = findEdidHeader(bytes);
    if (header == kNoEdidHeader) return 0;
    // Aligned to the header; the last positions get no dump data and keep the caller's
    // filler.
    std::copy(bytes.begin() + static_cast<long>(header), bytes.end(), buffer.begin());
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
