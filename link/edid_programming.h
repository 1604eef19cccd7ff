#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "image/byte_reader.h"

namespace tarvel {

// EDID programming: the update's reading of an EDID text dump (the image reader's token rule
// and header search, without its block sums), the manufacture date and
// serial stamped into its first block, and the date page 1 proposes for them. The wizard,
// `tarvel-flash plan` and `tarvel-flash update` all take the stamp and its defaults from here.

inline constexpr std::size_t kEdidBufferSize = 256;
// The year a year index of 0 stands for.
inline constexpr int kEdidYearBase = 2010;

// What is stamped into an EDID's first block before it is sent.
struct EdidStamp {
    std::uint8_t yearIndex = 0;  // manufacture year - 2010; the EDID year byte holds it + 20
    std::uint8_t week = 1;       // weeks run Sunday to Saturday, week 1 holding 1 January
    std::string serialText;      // its first 13 characters fill the second descriptor's text
};

// The values a technician may choose. Weeks are page 1's week list (1 to 54, as many as a
// year starting on a Saturday needs). The year list stops at 2016, but the proposed date
// goes on counting (2026 is index 16), so any index the EDID year byte can hold is taken.
inline constexpr int kEdidYearIndexMin = 0;
inline constexpr int kEdidYearIndexMax = 255 - 20;
inline constexpr int kEdidWeekMin = 1;
inline constexpr int kEdidWeekMax = 54;

struct CalendarDate {
    int year = 2010;
    unsigned month = 1;  // 1 .. 12
    unsigned day = 1;    // 1 .. 31
};

// Today's date on this computer's local calendar: the date the technician sees.
CalendarDate localToday();
// Weekday of 1 January of the year, Sunday = 0.
int weekdayOfNewYear(int year);
// The manufacture year index and week proposed for a day (the serial stays empty). Years
// before 2010 count as 2010, whose 1 January (a Friday) gives the week offset 11, with the
// day's own day of year; later years take 6 + the weekday of their own 1 January, so that
// every year numbers its weeks from Sunday with 1 January in week 1.
EdidStamp defaultEdidDate(const CalendarDate& today);

// Reads an EDID text dump into the buffer (pre-filled with 0xFF by the caller) and
// aligns it to its header; returns 0 (unusable), 128 or 256. Block sums are not tested.
std::size_t LoadEdidImage(ByteReader& file, std::span<std::uint8_t, kEdidBufferSize> buffer);
// The same from the dump's byte tokens, as the load kept them.
std::size_t LoadEdidImage(std::span<const std::uint8_t> tokens,
                          std::span<std::uint8_t, kEdidBufferSize> buffer);

// Writes week, year and serial into the first block and recomputes its checksum.
void stampEdid(std::span<std::uint8_t, kEdidBufferSize> buffer, const EdidStamp& stamp);

}  // namespace tarvel
