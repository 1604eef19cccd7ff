#pragma once
#include <chrono>
#include <string>

namespace tarvel {

// "March 5, 2010": the UTC calendar date of a moment, with the English month name.
std::string formatReleaseDate(std::chrono::system_clock::time_point when);

// The file's last-modification date as formatReleaseDate gives it; empty when the
// time cannot be read.
std::string releaseDateOf(const std::string& path);

}  // namespace tarvel
