#include "cli/fleet_table.h"

#include "cli/json_records.h"
#include "cli/transfer_progress.h"

#include <algorithm>
#include <cmath>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tarvel::cli {
namespace {
constexpr const char* kCursorUp = "\x1b[%zuA";
constexpr const char* kClearLine = "\r\x1b[2K";
constexpr std::size_t kRowsWhenUnknown = 24;

// Lines the table may take: one fewer than the terminal has, so that moving back up over
// them never runs into the top of the screen.
std::size_t tableRows(std::FILE* out) {
    std::size_t rows = kRowsWhenUnknown;
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    if (GetConsoleScreenBufferInfo(console, &info))
        rows = static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
#else
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_row > 0) rows = size.ws_row;
#endif
    return std::max<std::size_t>(rows, 3) - 1;
}

// The console interprets the cursor movements only when asked to (Windows 10 and later).
void enableCursorMovement(std::FILE* out) {
#ifdef _WIN32
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode))
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    (void)out;
#endif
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
    const std::string left = v.secondsLeft ? durationText(*v.secondsLeft) + " left" : "";
    char text[256];
    std::snprintf(text, sizeof text, "%-*s  %-13s  %-28s %4s  %10s  %10s", static_cast<int>(width),
                  fitted(v.port, width).c_str(),
                  fitted(v.model.empty() ? "-" : v.model, 13).c_str(), fitted(v.phase, 28).c_str(),
                  percent.c_str(), rateText(v.bytesPerSecond).c_str(), left.c_str());
    std::string out = text;
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}
}  // namespace

std::string liveLine(const DisplayView& view) {
    return line(view, view.port.size());
}

namespace {
// More displays than lines: the ones still running or failed come first, the rest are
// counted on the last line.
std::vector<std::string> fittedLines(const std::vector<DisplayView>& views, std::size_t rows,
                                     std::size_t width) {
    std::vector<std::string> lines;
    if (views.size() <= rows) {
        for (const DisplayView& v : views) lines.push_back(line(v, width));
        return lines;
    }
    std::vector<const DisplayView*> order;
    for (const DisplayView& v : views) order.push_back(&v);
    std::stable_partition(order.begin(), order.end(), [](const DisplayView* v) {
        return v->started && !(v->finished && v->succeeded);
    });
    for (std::size_t i = 0; i + 1 < rows; ++i) lines.push_back(line(*order[i], width));
    std::size_t done = 0, waiting = 0;
    for (std::size_t i = rows - 1; i < order.size(); ++i) {
        done += order[i]->finished ? 1 : 0;
        waiting += order[i]->started ? 0 : 1;
    }
    lines.push_back("... " + std::to_string(order.size() - (rows - 1)) + " more: " +
                    std::to_string(done) + " done, " + std::to_string(waiting) + " waiting");
    return lines;
}
}  // namespace

LiveTable::LiveTable(std::FILE* out) : out_(out) {
    enableCursorMovement(out_);
}

void LiveTable::draw(const std::vector<DisplayView>& views) {
    if (drawn_ > 0) std::fprintf(out_, kCursorUp, drawn_);
    const auto lines = fittedLines(views, tableRows(out_), portWidth(views));
    for (const std::string& l : lines) std::fprintf(out_, "%s%s\n", kClearLine, l.c_str());
    for (std::size_t i = lines.size(); i < drawn_; ++i) std::fprintf(out_, "%s\n", kClearLine);
    drawn_ = std::max(drawn_, lines.size());
    std::fflush(out_);
}

void printSummary(std::FILE* out, const std::vector<DisplayView>& views) {
    const int width = static_cast<int>(portWidth(views));
    std::fprintf(out, "%-*s  %-13s  %-11s  %8s  %s\n", width, "PORT", "MODEL", "RESULT", "DURATION",
                 "CAUSE");
    std::size_t failed = 0, notStarted = 0;
    for (const DisplayView& v : views) {
        const std::string result = v.result.empty() ? (v.succeeded ? "ok" : "FAILED") : v.result;
        notStarted += result == kNotStarted ? 1 : 0;
        failed += !v.succeeded && result != kNotStarted ? 1 : 0;
        char text[160];
        std::snprintf(text, sizeof text, "%-*s  %-13s  %-11s  %8s  ", width,
                      fitted(v.port, static_cast<std::size_t>(width)).c_str(),
                      fitted(v.model.empty() ? "-" : v.model, 13).c_str(), result.c_str(),
                      v.started ? durationText(v.seconds).c_str() : "-");
        std::string row = text + v.cause;
        row.erase(row.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", row.c_str());
        // Under a display that did not succeed: where it stands and what to do about it.
        for (const std::string& warning : v.warnings)
            std::fprintf(out, "    Warning: %s\n", warning.c_str());
        if (v.succeeded && v.advice.empty()) continue;
        if (!v.displayState.empty()) std::fprintf(out, "    Display: %s\n", v.displayState.c_str());
        if (!v.advice.empty()) std::fprintf(out, "    Next step: %s\n", v.advice.c_str());
    }
    std::fprintf(out, "%zu of %zu displays updated, %zu failed", views.size() - failed - notStarted,
                 views.size(), failed);
    if (notStarted > 0) std::fprintf(out, ", %zu not started", notStarted);
    std::fprintf(out, "\n");
    std::fflush(out);
}

}  // namespace tarvel::cli
