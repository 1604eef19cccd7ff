#pragma once
#include <cstdint>

namespace tarvel {

struct CalendarDate {
    int year = 2010;
    unsigned month = 1;  // 1 .. 12
    unsigned day = 1;    // 1 .. 31
};

// The EDID manufacture year and week proposed on page 1.
struct EdidDate {
    std::uint8_t yearIndex = 0;  // year - 2010, 0 for earlier years
    std::uint8_t week = 1;       // weeks run Sunday to Saturday; week 1 holds 1 January
};

// Weekday of 1 January of the year, Sunday = 0.
int weekdayOfNewYear(int year);
// 1 January = 1.
int dayOfYear(const CalendarDate& date);
// The proposed manufacture date for a given day. Years before 2010 count as 2010, whose
// 1 January (a Friday) gives the week offset 11; later years take 6 + the weekday of their
// own 1 January, so that every year numbers its weeks from Sunday with 1 January in week 1.
EdidDate defaultEdidDate(const CalendarDate& today);

}  // namespace tarvel
