#include "cli/fleet_table.h"

#include <algorithm>

#include "cli/json_records.h"
#include "cli/transfer_progress.h"

namespace tarvel::cli {
namespace {
constexpr std::size_t kPercentWidth = 4;
constexpr std::size_t kRateWidth = 10;
constexpr std::size_t kLeftWidth = 10;

std::string fitted(std::string text, std::size_t width) {
    if (text.size() > width) text = width > 1 ? text.substr(0, width - 1) + "~" : "";
    return text;
}

std::string padded(const std::string& text, std::size_t width, bool right = false) {
    const std::string cut = fitted(text, width);
    const std::string pad(width - cut.size(), ' ');
    return right ? pad + cut : cut + pad;
}

std::size_t portWidth(const std::vector<DisplayView>& views) {
    std::size_t width = 4;
    for (const DisplayView& v : views) width = std::max(width, v.port.size());
    return std::min<std::size_t>(width, 40);
}

// The columns of a live line; 0 leaves one out.
struct RowLayout {
    std::size_t port = 0, model = 13, phase = 28, rate = kRateWidth;

    std::size_t width() const {
        std::size_t w = port + 2 + phase + 1 + kPercentWidth + 2 + kLeftWidth;
        if (model) w += model + 2;
        if (rate) w += rate + 2;
        return w;
    }
};

RowLayout layoutFor(const std::vector<DisplayView>& views, std::size_t columns) {
    RowLayout l;
    l.port = portWidth(views);
    if (l.width() > columns) l.rate = 0;
    while (l.width() > columns && l.phase > 14) --l.phase;
    while (l.width() > columns && l.model > 8) --l.model;
    while (l.width() > columns && l.port > 12) --l.port;
    if (l.width() > columns) l.model = 0;
    return l;
}

Tone toneOf(const DisplayView& v) {
    if (!v.finished) return Tone::Plain;
    return v.succeeded ? Tone::Success : Tone::Failure;
}

// The result's colour: green for ok, red for a failure, none for a display not started.
Tone resultTone(const DisplayView& v, const std::string& result) {
    if (v.succeeded) return Tone::Success;
    return result == kNotStarted ? Tone::Plain : Tone::Failure;
}

std::string line(const DisplayView& v, const RowLayout& l, bool colour) {
    const std::string percent = v.percent >= 0 ? std::to_string(v.percent) + "%" : "";
    const std::string left = v.secondsLeft ? timeLeftText(*v.secondsLeft) : "";
    std::string text = padded(v.port, l.port) + "  ";
    if (l.model) text += padded(v.model.empty() ? "-" : v.model, l.model) + "  ";
    text += painted(padded(v.phase, l.phase), toneOf(v), colour) + " ";
    text += padded(percent, kPercentWidth, true) + "  ";
    if (l.rate) text += padded(rateText(v.bytesPerSecond), l.rate, true) + "  ";
    text += padded(left, kLeftWidth, true);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}
}  // namespace

std::vector<std::string> tableLines(const std::vector<DisplayView>& views, const TerminalSize& size,
                                    bool colour) {
    const RowLayout layout = layoutFor(views, size.columns - 1);
    // One row fewer than the terminal has, so that moving back up never meets the top.
    const std::size_t rows = std::max<std::size_t>(size.rows, 3) - 1;
    std::vector<std::string> lines;
    if (views.size() <= rows) {
        for (const DisplayView& v : views) lines.push_back(line(v, layout, colour));
        return lines;
    }
    std::vector<const DisplayView*> order;
    for (const DisplayView& v : views) order.push_back(&v);
    std::stable_partition(order.begin(), order.end(), [](const DisplayView* v) {
        return v->started && !(v->finished && v->succeeded);
    });
    for (std::size_t i = 0; i + 1 < rows; ++i) lines.push_back(line(*order[i], layout, colour));
    std::size_t done = 0, waiting = 0;
    for (std::size_t i = rows - 1; i < order.size(); ++i) {
        done += order[i]->finished ? 1 : 0;
        waiting += order[i]->started ? 0 : 1;
    }
    lines.push_back("... " + std::to_string(order.size() - (rows - 1)) + " more: " +
                    std::to_string(done) + " done, " + std::to_string(waiting) + " waiting");
    return lines;
}

void printSummary(std::FILE* out, const std::vector<DisplayView>& views, bool colour) {
    const std::size_t width = portWidth(views);
    const std::string head = padded("PORT", width) + "  " + padded("MODEL", 13) + "  " +
                             padded("RESULT", 11) + "  " + padded("DURATION", 8, true) + "  CAUSE";
    std::fprintf(out, "%s\n", head.c_str());
    std::size_t failed = 0, notStarted = 0;
    for (const DisplayView& v : views) {
        const std::string result = v.result.empty() ? (v.succeeded ? "ok" : "FAILED") : v.result;
        notStarted += result == kNotStarted ? 1 : 0;
        failed += !v.succeeded && result != kNotStarted ? 1 : 0;
        std::string row =
            padded(v.port, width) + "  " + padded(v.model.empty() ? "-" : v.model, 13) + "  " +
            painted(padded(result, 11), resultTone(v, result), colour) + "  " +
            padded(v.started ? durationText(v.seconds) : "-", 8, true) + "  " + v.cause;
        row.erase(row.find_last_not_of(' ') + 1);
        std::fprintf(out, "%s\n", row.c_str());
        // Under a display that did not succeed: where it stands and what to do about it.
        for (const std::string& warning : v.warnings)
            std::fprintf(out, "%s\n",
                         painted("    Warning: " + warning, Tone::Warning, colour).c_str());
        if (v.succeeded && v.advice.empty()) continue;
        if (!v.displayState.empty()) std::fprintf(out, "    Display: %s\n", v.displayState.c_str());
        if (!v.advice.empty()) std::fprintf(out, "    Next step: %s\n", v.advice.c_str());
    }
    std::string total = std::to_string(views.size() - failed - notStarted) + " of " +
                        std::to_string(views.size()) + " displays updated, " +
                        std::to_string(failed) + " failed";
    if (notStarted > 0) total += ", " + std::to_string(notStarted) + " not started";
    std::fprintf(out, "%s\n",
                 painted(total, failed == 0 ? Tone::Success : Tone::Failure, colour).c_str());
    std::fflush(out);
}

}  // namespace tarvel::cli
