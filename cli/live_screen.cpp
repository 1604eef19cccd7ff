#include "cli/live_screen.h"

#include <algorithm>
#include <chrono>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace tarvel::cli {
namespace {
constexpr auto kRedrawPeriod = std::chrono::milliseconds(200);
constexpr char kEscape = '\x1b';

// The length of the escape sequence starting at `at` ("\x1b[...m"), 0 if none does.
std::size_t escapeLength(std::string_view text, std::size_t at) {
    if (text[at] != kEscape || at + 1 >= text.size() || text[at + 1] != '[') return 0;
    std::size_t end = at + 2;
    while (end < text.size() && !(text[end] >= '@' && text[end] <= '~')) ++end;
    return end < text.size() ? end - at + 1 : text.size() - at;
}

// UTF-8 continuation bytes take no column of their own.
bool startsAColumn(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The console interprets cursor movements and colours only when asked to (Windows 10 and
// later).
void enableTerminalSequences(std::FILE* out) {
#ifdef _WIN32
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(out)));
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode))
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    (void)out;
#endif
}
}  // namespace

std::string painted(const std::string& text, Tone tone, bool colour) {
    if (!colour || tone == Tone::Plain || text.empty()) return text;
    const char* code = tone == Tone::Success ? "32" : tone == Tone::Failure ? "31" : "33";
    return std::string("\x1b[") + code + "m" + text + "\x1b[0m";
}

std::size_t visibleWidth(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t skip = escapeLength(text, at)) {
            at += skip;
            continue;
        }
        width += startsAColumn(text[at]) ? 1 : 0;
        ++at;
    }
    return width;
}

std::string cutToWidth(std::string_view text, std::size_t columns) {
    std::string out;
    std::size_t width = 0;
    bool coloured = false;
    for (std::size_t at = 0; at < text.size();) {
        if (const std::size_t skip = escapeLength(text, at)) {
            out.append(text.substr(at, skip));
            coloured = true;
            at += skip;
            continue;
        }
        if (startsAColumn(text[at]) && ++width > columns) break;
        out.push_back(text[at++]);
    }
    if (coloured && visibleWidth(text) > columns) out += "\x1b[0m";
    return out;
}

TerminalSize terminalSize(std::FILE* stream) {
    TerminalSize size;
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    if (GetConsoleScreenBufferInfo(console, &info)) {
        size.columns = static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
        size.rows = static_cast<std::size_t>(info.srWindow.Bottom - info.srWindow.Top + 1);
    }
#else
    winsize window{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &window) == 0) {
        if (window.ws_col > 0) size.columns = window.ws_col;
        if (window.ws_row > 0) size.rows = window.ws_row;
    }
#endif
    return size;
}

LiveScreen::LiveScreen(std::FILE* out, bool live) : out_(out), live_(live) {
    if (!live_) return;
    enableTerminalSequences(out_);
    ticker_ = std::thread([this] { tick(); });
}

LiveScreen::~LiveScreen() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void LiveScreen::show(Source source) {
    if (!live_) return;
    std::lock_guard lock(mutex_);
    source_ = std::move(source);
    drawLocked();
}

void LiveScreen::refresh() {
    if (!live_) return;
    std::lock_guard lock(mutex_);
    drawLocked();
}

void LiveScreen::release() {
    if (!live_) return;
    std::lock_guard lock(mutex_);
    drawLocked();
    source_ = nullptr;
    drawnWidths_.clear();
}

void LiveScreen::note(std::FILE* stream, const std::string& line) {
    std::lock_guard lock(mutex_);
    if (live_) clearLocked();
    std::fflush(out_);
    std::fprintf(stream, "%s\n", line.c_str());
    std::fflush(stream);
    if (live_) drawLocked();
}

void LiveScreen::resized() {
    {
        std::lock_guard lock(mutex_);
        resized_ = true;
    }
    wake_.notify_all();
}

// Up over every row the lines drawn last take at the width the terminal has now, and
// clear from there down.
void LiveScreen::clearLocked() {
    if (drawnWidths_.empty()) return;
    const std::size_t columns = std::max<std::size_t>(terminalSize(out_).columns, 1);
    std::size_t rows = 0;
    for (std::size_t width : drawnWidths_)
        rows += std::max<std::size_t>(1, (width + columns - 1) / columns);
    std::fprintf(out_, "\x1b[%zuA\r\x1b[J", rows);
    drawnWidths_.clear();
}

// Each line one column short of the width, so that none wraps into a second row.
void LiveScreen::drawLocked() {
    if (!source_) return;
    const TerminalSize size = terminalSize(out_);
    std::vector<std::string> lines = source_(size);
    if (lines.size() >= size.rows) lines.resize(std::max<std::size_t>(size.rows, 2) - 1);
    clearLocked();
    for (const std::string& line : lines) {
        const std::string shown = cutToWidth(line, size.columns - 1);
        std::fprintf(out_, "%s\n", shown.c_str());
        drawnWidths_.push_back(visibleWidth(shown));
    }
    std::fflush(out_);
}

void LiveScreen::tick() {
    std::unique_lock lock(mutex_);
    while (!ending_) {
        wake_.wait_for(lock, kRedrawPeriod, [this] { return ending_ || resized_; });
        resized_ = false;
        if (!ending_) drawLocked();
    }
}

}  // namespace tarvel::cli
