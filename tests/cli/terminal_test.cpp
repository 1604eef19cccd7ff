// tarvel-flash in a terminal window: standard output and error on a real pseudo-terminal
// of a given size, against the real simulator. What the terminal shows at the end is
// worked out from the bytes it received, as a terminal would draw them: a line wider than
// the window wraps, the cursor moves back up over the live lines, a clear wipes below it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "tests/support/sim_process.h"
#include "tests/support/spawn.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kScale = "0.1";
const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";

// The screen a terminal of this width shows for what it received: every line written, the
// scrolled-away ones included, and the live lines (a bar, a table row: those with a
// percent) that were too wide and wrapped, even if a redraw wiped them later. A line of
// plain text that wraps is no fault.
struct Screen {
    std::vector<std::string> lines{""};
    std::vector<std::string> wrappedLiveLines;
};

Screen drawn(const std::string& bytes, std::size_t columns, std::size_t rows) {
    Screen s;
    std::size_t row = 0, col = 0;
    auto top = [&] { return s.lines.size() > rows ? s.lines.size() - rows : 0; };
    auto put = [&](char c) {
        if (col >= columns) {
            if (s.lines[row].find('%') != std::string::npos)
                s.wrappedLiveLines.push_back(s.lines[row]);
            col = 0;
            if (++row == s.lines.size()) s.lines.emplace_back();
        }
        std::string& line = s.lines[row];
        if (line.size() <= col) line.resize(col + 1, ' ');
        line[col++] = c;
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= '@' && bytes[end] <= '~')) ++end;
            const std::string arg = bytes.substr(i + 2, end - i - 2);
            const char op = end < bytes.size() ? bytes[end] : 0;
            if (op == 'A') row = std::max(top(), row - std::min(row, std::stoul(arg)));
            if (op == 'J') {
                s.lines.resize(row + 1);
                if (s.lines[row].size() > col) s.lines[row].resize(col);
            }
            if (op == 'K') s.lines[row].clear();
            i = end;
        } else if (c == '\r') {
            col = 0;
        } else if (c == '\n') {
            if (++row == s.lines.size()) s.lines.emplace_back();
        } else {
            put(c);
        }
    }
    for (std::string& line : s.lines) line.erase(line.find_last_not_of(' ') + 1);
    return s;
}

// tarvel-flash with a pseudo-terminal of this size for its standard output and error.
class TerminalWindow {
  public:
    TerminalWindow(std::size_t columns, std::size_t rows) : columns_(columns), rows_(rows) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) master_ = slave_ = -1;
        reader_ = std::thread([this] { read(); });
    }
    ~TerminalWindow() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ending_ = true;
        reader_.join();
        ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    bool open() const { return master_ >= 0; }

    // Starts the tool with these environment settings (NAME=value) and arguments.
    void start(const std::vector<std::string>& environment, std::vector<std::string> arguments) {
        std::vector<std::string> command{"/usr/bin/env", "-u", "NO_COLOR", "TERM=xterm"};
        command.insert(command.end(), environment.begin(), environment.end());
        command.push_back(toolExecutable());
        command.insert(command.end(), arguments.begin(), arguments.end());
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, slave_, 1);
        posix_spawn_file_actions_adddup2(&actions, slave_, 2);
        pid_ = spawnCommand(std::move(command), &actions);
        posix_spawn_file_actions_destroy(&actions);
    }
    // The exit status once it ended; -1 when it did not in time.
    int wait(std::chrono::seconds limit = 60s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                std::this_thread::sleep_for(100ms);  // the last bytes reach the reader
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }
    int run(const std::vector<std::string>& environment, std::vector<std::string> arguments) {
        start(environment, std::move(arguments));
        return wait();
    }
    bool waitFor(const std::string& text, std::chrono::seconds limit = 20s) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (received().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
    void signal(int s) const { ::kill(pid_, s); }
    void resize(std::size_t columns, std::size_t rows) {
        columns_ = columns;
        rows_ = rows;
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    std::string received() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    Screen screen() const { return drawn(received(), columns_, rows_); }
    std::string shown() const {
        std::string text;
        for (const std::string& line : screen().lines) text += line + "\n";
        return text;
    }

  private:
    void read() {
        char buffer[4096];
        while (!ending_) {
            pollfd entry{master_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            bytes_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    std::size_t columns_, rows_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    std::atomic<bool> ending_{false};
    mutable std::mutex mutex_;
    std::string bytes_;
    std::thread reader_;
};

std::size_t linesStartingWith(const Screen& screen, const std::string& start) {
    return static_cast<std::size_t>(
        std::count_if(screen.lines.begin(), screen.lines.end(),
                      [&](const std::string& line) { return line.rfind(start, 0) == 0; }));
}

std::vector<std::string> update(const std::vector<std::string>& ports,
                                std::vector<std::string> more = {}) {
    std::vector<std::string> args{"update", kMainSample, "--time-scale", kScale};
    for (const std::string& port : ports) args.insert(args.end(), {"--port", port});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Switched-on displays of the sample's model, slow to erase (the erase is the moment the
// tests act in).
SimProcess displays(const TempDir& dir, int count, std::vector<std::string> more = {}) {
    std::vector<std::string> args{
        "--count",
        std::to_string(count),
        "--time-scale",
        kScale,
        "--scenario",
        SimProcess::writeScenario(dir,
                                  {{"start", "on"}, {"modelName", "TVL-5500"}, {"eraseMs", 4000}})
            .string()};
    args.insert(args.end(), more.begin(), more.end());
    return SimProcess(args);
}

// Such displays and a terminal window of 24 rows to run the tool in.
struct DisplaysAndWindow {
    DisplaysAndWindow(int count, std::vector<std::string> more = {}, std::size_t columns = 80)
        : sim(displays(dir, count, std::move(more))), window(columns, 24) {}
    ::testing::AssertionResult ready() const {
        if (!sim.started()) return ::testing::AssertionFailure() << sim.startError();
        if (!window.open()) return ::testing::AssertionFailure() << "no pseudo-terminal";
        return ::testing::AssertionSuccess();
    }

    TempDir dir;
    SimProcess sim;
    TerminalWindow window;
};

// What the window shows once the tool ended, printed into the test's log; no live line may
// have wrapped on the way.
Screen endScreen(const TerminalWindow& window) {
    std::printf("%s", window.shown().c_str());
    const Screen screen = window.screen();
    EXPECT_TRUE(screen.wrappedLiveLines.empty()) << window.shown();
    return screen;
}

// At 80 columns nothing wraps: the bar is redrawn in place and ends on one 100 % line.
TEST(ToolInATerminal, SingleUpdateFitsEightyColumnsAndEndsAtOneHundredPercent) {
    DisplaysAndWindow t(1);
    ASSERT_TRUE(t.ready());
    TerminalWindow& window = t.window;
    ASSERT_EQ(window.run({}, update({t.sim.portPath()})), 0) << window.shown();
    const Screen screen = endScreen(window);
    std::vector<std::string> bars;
    for (const std::string& line : screen.lines)
        if (line.find("] ") != std::string::npos) bars.push_back(line);
    ASSERT_EQ(bars.size(), 2u) << window.shown();  // the search's, the update's
    for (const std::string& bar : bars) EXPECT_NE(bar.find("] 100%"), std::string::npos) << bar;
    EXPECT_NE(bars.back().find("37,952 of 37,952 bytes"), std::string::npos) << bars.back();
    EXPECT_NE(window.received().find("\x1b[32m"), std::string::npos) << "success in green";
}

// Eight displays, the third of which loses power during its update: each display has one
// live row and one summary row at the end, none wrapped or left behind by a redraw.
TEST(ToolInATerminal, FleetOfEightFitsEightyColumnsWithOneFailure) {
    TempDir failingDir;
    const auto failing = SimProcess::writeScenario(
        failingDir, {{"start", "on"}, {"modelName", "TVL-5500"}, {"powerLossAfterFrames", 14}});
    DisplaysAndWindow t(8, {"--scenario", "3=" + failing.string()});
    ASSERT_TRUE(t.ready());
    TerminalWindow& window = t.window;
    ASSERT_EQ(window.run({}, update(t.sim.portPaths())), 8) << window.shown();
    const Screen screen = endScreen(window);
    for (const std::string& port : t.sim.portPaths())
        EXPECT_EQ(linesStartingWith(screen, port + " "), 2u) << port << "\n" << window.shown();
    EXPECT_NE(window.shown().find("7 of 8 displays updated, 1 failed\n"), std::string::npos)
        << window.shown();
    EXPECT_NE(window.received().find("\x1b[31mFAILED"), std::string::npos) << "failure in red";
}

// A signal's warning goes above the live table and stays there as the table is redrawn.
TEST(ToolInATerminal, SignalWarningStaysAboveTheFleetTable) {
    DisplaysAndWindow t(3);
    ASSERT_TRUE(t.ready());
    TerminalWindow& window = t.window;
    window.start({}, update(t.sim.portPaths(), {"--jobs", "1"}));
    ASSERT_TRUE(window.waitFor("Erase flash...")) << window.shown();
    window.signal(SIGINT);
    ASSERT_TRUE(window.waitFor("Displays being written: 1.")) << window.shown();
    std::this_thread::sleep_for(600ms);  // redraws of the table
    EXPECT_EQ(window.wait(), 130) << window.shown();
    const std::string shown = window.shown();
    const auto warning = shown.find("Displays being written: 1.");
    ASSERT_NE(warning, std::string::npos) << shown;
    EXPECT_LT(warning, shown.find("\n" + t.sim.portPaths().front() + " ")) << shown;
    EXPECT_NE(window.received().find("\x1b[33mDisplays being written"), std::string::npos);
}

// Narrowed while it runs: the next lines are drawn for the new width.
TEST(ToolInATerminal, TableFollowsTheTerminalsNewWidth) {
    DisplaysAndWindow t(2, {}, 120);
    ASSERT_TRUE(t.ready());
    TerminalWindow& window = t.window;
    window.start({}, update(t.sim.portPaths()));
    ASSERT_TRUE(window.waitFor("Erase flash...")) << window.shown();
    window.resize(50, 24);
    window.signal(SIGWINCH);
    std::this_thread::sleep_for(300ms);
    const std::size_t from = window.received().size();
    EXPECT_EQ(window.wait(), 0) << window.shown();
    const Screen after = drawn(window.received().substr(from), 50, 24);
    EXPECT_TRUE(after.wrappedLiveLines.empty()) << window.shown();
}

// Where the terminal cannot move its cursor, or progress is asked for as lines or not at
// all, or quiet: no cursor movement ever, and only what was asked for.
TEST(ToolInATerminal, ProgressAndColourFollowTermAndTheOptions) {
    TempDir dir;
    SimProcess sim = displays(dir, 1);
    ASSERT_TRUE(sim.started()) << sim.startError();
    struct Case {
        const char* name;
        std::vector<std::string> environment, options;
        bool redrawn, progressLines, statuses, colour;
    };
    const Case cases[] = {
        {"Dumb", {"TERM=dumb"}, {}, false, true, true, false},
        {"NoColor", {"NO_COLOR=1"}, {}, true, false, true, false},
        {"ColorNever", {}, {"--color=never"}, true, false, true, false},
        {"Lines", {}, {"--progress=lines"}, false, true, true, true},
        {"None", {}, {"--progress=none"}, false, false, true, true},
        {"Quiet", {}, {"-q"}, false, false, false, true},
    };
    for (const Case& c : cases) {
        TerminalWindow window(80, 24);
        ASSERT_TRUE(window.open());
        ASSERT_EQ(window.run(c.environment, update({sim.portPath()}, c.options)), 0) << c.name;
        const std::string got = window.received(), shown = window.shown();
        EXPECT_EQ(got.find("\x1b[1A") != std::string::npos, c.redrawn) << c.name << "\n" << shown;
        EXPECT_EQ(got.find("\x1b[3") != std::string::npos, c.colour) << c.name << "\n" << shown;
        if (!c.colour && !c.redrawn) {
            EXPECT_EQ(got.find('\x1b'), std::string::npos) << c.name << "\n" << shown;
        }
        EXPECT_EQ(shown.find("progress 100%\n") != std::string::npos, c.progressLines)
            << c.name << "\n"
            << shown;
        EXPECT_EQ(shown.find("Download firmware code...") != std::string::npos, c.statuses)
            << c.name << "\n"
            << shown;
        EXPECT_NE(shown.find("TVL5500_V105.hex written to "), std::string::npos) << c.name;
    }
}

// The station's starting line (what it watches, and how) stays above its live table; here
// the system tells of ports that come and go, so it does not say it polls.
TEST(ToolInATerminal, StationSaysWhatItWatchesAboveItsTable) {
    TempDir dir;
    const std::string port = (dir.path() / "display").string();
    TerminalWindow window(80, 24);
    ASSERT_TRUE(window.open());
    window.start({}, {"station", kMainSample, "--port", port, "--time-scale", kScale});
    ASSERT_TRUE(window.waitFor("done 0, failed 0")) << window.shown();
    window.signal(SIGINT);
    EXPECT_EQ(window.wait(), 0) << window.shown();
    const std::string shown = window.shown();
    const auto watching = shown.find("Watching 1 port; Ctrl+C stops\n");
    ASSERT_NE(watching, std::string::npos) << shown;
    EXPECT_LT(watching, shown.find("\n" + port)) << shown;
}

}  // namespace
}  // namespace tarvel::test
