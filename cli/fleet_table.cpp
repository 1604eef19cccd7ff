#include "cli/fleet_table.h"

#include <algorithm>
#include <cmath>

namespace tarvel::cli {
namespace {
constexpr const char* kCursorUp = "\x1b[%zuA";
constexpr const char* kClearLine = "\r\x1b[2K";

std::string duration(double seconds) {
    const long whole = std::lround(seconds);
    const std::string secs = std::to_string(whole % 60);
    return std::to_string(whole / 60) + ":" + (secs.size() < 2 ? "0" : "") + secs;
}

std::string rate(double bytesPerSecond) {
    if (bytesPerSecond <= 0) return "";
    char text[24];
    std::snprintf(text, sizeof text, "%.1f kB/s", bytesPerSecond / 1000.0);
    return text;
}

std::string fitted(std::string text, std::size_t width) {
    if (text.size() > width) text = text.substr(0, width - 1) + "~";
    return text;
}

std::size_t portWidth(const std::vector<DisplayView>& views) {
    std::size_t width = 4;
    for (const DisplayView& v : views) width = std::max(width, v.port.size());
    return std::min<std::size_t>(width, 40);
}

std::string line(const DisplayView& v, std::size_t width) {
    const std::string percent = v.percent >= 0 ? std::to_string(v.percent) + "%" : "";
    const std::string left = v.secondsLeft ? duration(*v.secondsLeft) + " left" : "";
    char text[256];
    std::snprintf(text, sizeof text, "%-*s  %-13s  %-28s %4s  %10s  %10s", static_cast<int>(width),
                  fitted(v.port, width).c_str(),
                  fitted(v.model.empty() ? "-" : v.model, 13).c_str(), fitted(v.phase, 28).c_str(),
                  percent.c_str(), rate(v.bytesPerSecond).c_str(), left.c_str());
    std::string out = text;
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}
}  // namespace

std::string liveLine(const DisplayView& view) {
    return line(view, view.port.size());
}

void LiveTable::draw(const std::vector<DisplayView>& views) {
    if (drawn_ > 0) std::fprintf(out_, kCursorUp, drawn_);
    const std::size_t width = portWidth(views);
    for (const DisplayView& v : views)
        std::fprintf(out_, "%s%s\n", kClearLine, line(v, width).c_str());
    drawn_ = views.size();
    std::fflush(out_);
}

void printSummary(std::FILE* out, const std::vector<DisplayView>& views) {
    const int width = static_cast<int>(portWidth(views));
    std::fprintf(out, "%-*s  %-13s  %-7s  %8s  %s\n", width, "PORT", "MODEL", "RESULT", "DURATION",
                 "CAUSE");
    std::size_t failed = 0;
    for (const DisplayView& v : views) {
        failed += v.succeeded ? 0 : 1;
        std::string row;
        char text[160];
        std::snprintf(text, sizeof text, "%-*s  %-13s  %-7s  %8s  ", width,
                      fitted(v.port, static_cast<std::size_t>(width)).c_str(),
                      fitted(v.model.empty() ? "-" : v.model, 13).c_str(),
                      v.succeeded ? "ok" : "FAILED", duration(v.seconds).c_str());
        row = text + v.cause;
        row.erase(row.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", row.c_str());
    }
    std::fprintf(out, "%zu of %zu displays updated, %zu failed\n", views.size() - failed,
                 views.size(), failed);
    std::fflush(out);
}

}  // namespace tarvel::cli
