#include "cli/edid_stamp_options.h"

namespace tarvel::cli {

EdidStamp edidStampFor(std::chrono::year_month_day day) {
    using namespace std::chrono;
    const int year = static_cast<int>(day.year());
    if (year < 2010) return edidStampFor(year_month_day{2010y, January, 1d});
    const sys_days newYear{day.year() / January / 1};
    const int dayOfYear = static_cast<int>((sys_days{day} - newYear).count());
    const int newYearWeekday = static_cast<int>(weekday{newYear}.c_encoding());  // Sunday 0
    EdidStamp stamp;
    stamp.yearIndex = static_cast<std::uint8_t>(year - 2010);
    stamp.week = static_cast<std::uint8_t>((dayOfYear + newYearWeekday) / 7 + 1);
    return stamp;
}

EdidStamp edidStampForToday() {
    using namespace std::chrono;
    return edidStampFor(year_month_day{floor<days>(system_clock::now())});
}

}  // namespace tarvel::cli
