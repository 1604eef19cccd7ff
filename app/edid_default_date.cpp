#include "app/edid_default_date.h"

#include <chrono>

namespace tarvel {

namespace {
constexpr int kFirstEdidYear = 2010;
constexpr int kOffsetBeforeFirstYear = 11;  // 2010 began on a Friday: 6 + 5
}  // namespace

int weekdayOfNewYear(int year) {
    using namespace std::chrono;
    const sys_days newYear{std::chrono::year{year} / January / 1};
    return static_cast<int>(weekday{newYear}.c_encoding());
}

int dayOfYear(const CalendarDate& date) {
    using namespace std::chrono;
    const sys_days newYear{std::chrono::year{date.year} / January / 1};
    const sys_days day{std::chrono::year{date.year} / month{date.month} /
                       std::chrono::day{date.day}};
    return static_cast<int>((day - newYear).count()) + 1;
}

EdidDate defaultEdidDate(const CalendarDate& today) {
    EdidDate result;
    int offset = kOffsetBeforeFirstYear;
    if (today.year >= kFirstEdidYear) {
        result.yearIndex = static_cast<std::uint8_t>(today.year - kFirstEdidYear);
        offset = 6 + weekdayOfNewYear(today.year);
    }
    result.week = static_cast<std::uint8_t>((dayOfYear(today) + offset) / 7);
    return result;
}

}  // namespace tarvel
