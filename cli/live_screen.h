#pragma once
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvel::cli {

// What a line says, for its colour: failure red, success green, warnings yellow.
enum class Tone { Plain, Success, Failure, Warning };
// The text in its tone's colour, when colour is on.
std::string painted(const std::string& text, Tone tone, bool colour);
// The columns the text takes on a terminal: its colour sequences take none.
std::size_t visibleWidth(std::string_view text);
// The text cut to at most this many columns, its colour sequences kept whole.
std::string cutToWidth(std::string_view text, std::size_t columns);

struct TerminalSize {
    std::size_t columns = 80;
    std::size_t rows = 24;
};
// The terminal's size; 80 × 24 when the stream is none.
TerminalSize terminalSize(std::FILE* stream);

// The lines a run keeps up to date on a terminal (the bar, the fleet's table), redrawn in
// place: every 200 ms, as soon as the terminal's size changes, and when asked. Each draw
// moves back up over the rows the last one took, counted at the terminal's width now (a
// line cut to an earlier width may take two rows of a narrower one). Notes (warnings, a
// signal's message, a status line) are printed above the live lines, which are drawn again
// under them. Not live (piped, TERM=dumb, --progress=lines): nothing is drawn, and notes
// are plain lines.
class LiveScreen {
  public:
    using Source = std::function<std::vector<std::string>(const TerminalSize&)>;

    LiveScreen(std::FILE* out, bool live);
    ~LiveScreen();
    LiveScreen(const LiveScreen&) = delete;
    LiveScreen& operator=(const LiveScreen&) = delete;

    bool live() const { return live_; }
    // From now on the live lines are these (asked for at each draw, for the size then).
    void show(Source source);
    // Draws the live lines now.
    void refresh();
    // Draws the live lines a last time and leaves them on the screen; what follows goes
    // below them, and nothing is live until the next show().
    void release();
    // One line above the live lines, on this stream (the screen's own, or standard error).
    void note(std::FILE* stream, const std::string& line);
    // The terminal's size changed (SIGWINCH): draw again at once.
    void resized();

  private:
    void drawLocked();
    void clearLocked();
    void tick();

    std::FILE* out_;
    bool live_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Source source_;
    std::vector<std::size_t> drawnWidths_;  // the lines on the screen now, in columns
    bool resized_ = false;
    bool ending_ = false;
    std::thread ticker_;
};

}  // namespace tarvel::cli
