#include "cli/plan.h"

namespace tarvel::cli {
namespace {
constexpr int kFirstEdidYear = 2010;
// Earlier years count as 2010, whose 1 January was a Friday: 6 + 5.
constexpr int kOffsetBeforeFirstYear = 11;
}  // namespace

EdidStamp defaultEdidDate(const std::tm& localDate) {
    int year = localDate.tm_year + 1900;
    int dayOfYear = localDate.tm_yday + 1;                                       // 1 January = 1
    int newYearWeekday = ((localDate.tm_wday - localDate.tm_yday) % 7 + 7) % 7;  // Sunday = 0
    EdidStamp stamp;
    int offset = kOffsetBeforeFirstYear;
    if (year >= kFirstEdidYear) {
        stamp.yearIndex = static_cast<std::uint8_t>(year - kFirstEdidYear);
        // Weeks run Sunday to Saturday, week 1 holding 1 January.
        offset = 6 + newYearWeekday;
    }
    stamp.week = static_cast<std::uint8_t>((dayOfYear + offset) / 7);
    return stamp;
}

}  // namespace tarvel::cli
