#pragma once
#include <chrono>
#include <cstdint>

namespace tarvel::cli {

struct EdidStamp {
    std::uint8_t yearIndex = 0;  // manufacture year - 2010
    std::uint8_t week = 1;       // weeks run Sunday to Saturday, 1 January in week 1
};

// The manufacture date proposed for a given day, as the wizard's first page proposes it.
EdidStamp edidStampFor(std::chrono::year_month_day day);
EdidStamp edidStampForToday();

}  // namespace tarvel::cli
