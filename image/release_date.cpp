#include "image/release_date.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tarvel {
namespace {
constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
}  // namespace

std::string formatReleaseDate(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    year_month_day date{floor<days>(when)};
    char text[40];
    std::snprintf(text, sizeof text, "%s %u, %u", kMonthNames[unsigned{date.month()} - 1],
                  unsigned{date.day()}, static_cast<unsigned>(int{date.year()}));
    return text;
}

std::string releaseDateOf(const std::string& path) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(std::filesystem::path(path), error);
    if (error) return {};
        // The file clock's epoch differs between platforms; the standard library maps it
        // to UTC (Microsoft's through clock_cast, the GNU one through to_sys).
#if defined(_MSC_VER)
    auto utc = std::chrono::clock_cast<std::chrono::system_clock>(written);
#else
    auto utc = std::chrono::file_clock::to_sys(written);
#endif
    return formatReleaseDate(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(utc));
}

}  // namespace tarvel
