// What the system's opener leaves alone (consoles, this terminal, ports other programs
// hold) and how it leaves the ports it used: real pseudo-terminals, real second
// processes, real lock files.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "link/discovery.h"
#include "link/port/port_state.h"
#include "link/port/serial_posix.h"
#include "link/port/system_port_opener.h"
#include "tests/support/hex_fixtures.h"
#include "tests/support/port_fixtures.h"
#include "tests/support/pty_pair.h"
#include "tests/support/tool_process.h"

namespace tarvel {
namespace {

constexpr const char* kCom1 = "\\\\.\\COM1";
const std::vector<std::uint8_t> kProbe{0x03, 0x0A, 0xF3};

dev_t deviceNumber(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_rdev;
}

std::string lockText(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

class PortStateOnPty : public ::testing::Test {
  protected:
    PortStateOnPty() {
        files = HostFiles::under(root.path());
        std::filesystem::create_directories(files.lockDir);
        found = test::cookedSettings(pty.hostSettings());
        pty.setHostSettings(found);
    }
    // "pts/7": the name the kernel's console lists use, relative to /dev.
    std::string ttyName() const { return pty.slavePath().substr(std::string("/dev/").size()); }
    std::filesystem::path lockFile() const {
        return files.lockDir /
               ("LCK.." + std::filesystem::path(pty.slavePath()).filename().string());
    }
    void write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((root.path() / relative).parent_path());
        std::ofstream(root.path() / relative) << text;
    }
    // Opens COM1, mapped to the pty, through the system's opener.
    OpenResult openCom1(bool allowConsole = false) {
        SystemPortOpener opener(PortResolver({{1, pty.slavePath()}}),
                                PortGuard{files, allowConsole});
        return opener.open(kCom1, clock);
    }
    // The refused port saw no byte and kept its settings.
    void expectUntouched() {
        EXPECT_TRUE(pty.received(16, std::chrono::milliseconds(50)).empty());
        EXPECT_TRUE(test::sameSettings(pty.hostSettings(), found));
    }

    test::PtyPair pty;
    test::TempDir root;
    HostFiles files;
    termios found{};
    SystemClock clock;
};

TEST_F(PortStateOnPty, LineSettingsAsFoundComeBackAtClose) {
    {
        OpenResult opened = openPosixPort(pty.slavePath(), clock, files);
        ASSERT_TRUE(opened.port) << opened.reason;
        ASSERT_TRUE(opened.port->setLine(19200));
        EXPECT_FALSE(test::sameSettings(pty.hostSettings(), found));
        EXPECT_EQ(opened.port->write(kProbe), kProbe.size());
    }
    EXPECT_TRUE(test::sameSettings(pty.hostSettings(), found));
    EXPECT_EQ(pty.received(16), kProbe);  // the last frame still went out, whole
}

// The kernel names its consoles in two places, by name and by device number.
TEST_F(PortStateOnPty, ConsolesAreLeftAloneUnlessForced) {
    const dev_t device = deviceNumber(pty.slavePath());
    const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    const std::vector<std::pair<std::string, std::string>> listings = {
        {"sys/class/tty/console/active", "tty0 " + ttyName() + "\n"},
        {"proc/consoles", ttyName() + "                -W- (EC p a)    " + number + "\n"},
        {"proc/consoles", "ttyS0  -W- (EC p a)    4:64\nttyGS0 -W- (E)  " + number + "\n"},
    };
    for (const auto& [file, text] : listings) {
        SCOPED_TRACE(file + ": " + text);
        write(file, text);
        EXPECT_EQ(queryPortState(pty.slavePath(), files).condition, PortCondition::Console);
        const OpenResult refused = openCom1();
        EXPECT_FALSE(refused.port);
        EXPECT_EQ(refused.error, OpenError::Console);
        EXPECT_NE(refused.reason.find("system console"), std::string::npos) << refused.reason;
        expectUntouched();
        EXPECT_TRUE(openCom1(true).port);
        std::filesystem::remove(root.path() / file);
    }
    EXPECT_EQ(queryPortState(pty.slavePath(), files).condition, PortCondition::Free);
}

TEST_F(PortStateOnPty, OwnTerminalIsLeftAlone) {
    const dev_t device = deviceNumber(pty.slavePath());
    const unsigned long terminal =
        (minor(device) & 0xFF) | (major(device) << 8) | ((minor(device) & ~0xFFu) << 12);
    files.procDir = root.path() / "proc";
    // A program name with spaces and a parenthesis, as field 2 may hold.
    write("proc/self/stat",
          "4242 (tool (x) y) S 1 4242 4242 " + std::to_string(terminal) + " 4242 4194304 0 0\n");
    const PortState state = queryPortState(pty.slavePath(), files);
    EXPECT_EQ(state.condition, PortCondition::OwnTerminal);
    EXPECT_EQ(openCom1().error, OpenError::Console);
    expectUntouched();
}

// An entry of the process table that fails to read (its process ended, or closed the
// descriptor, while it was read) tells nothing; the port is judged without it.
TEST_F(PortStateOnPty, ProcessEntryThatFailsToReadTellsNothing) {
    files.procDir = root.path() / "proc";
    std::filesystem::create_directories(files.procDir / "self" / "stat");  // read() fails
    EXPECT_EQ(queryPortState(pty.slavePath(), files).condition, PortCondition::Free);
    EXPECT_TRUE(openCom1().port);
}

TEST_F(PortStateOnPty, PortOpenInAnotherProcessIsBusyAndGetsNoByte) {
    {
        test::PortHolderProcess holder(pty.slavePath());
        ASSERT_GT(holder.pid(), 0);
        const PortState state = queryPortState(pty.slavePath(), files);
        EXPECT_EQ(state.condition, PortCondition::Busy);
        ASSERT_TRUE(state.holder);
        EXPECT_EQ(state.holder->pid, holder.pid());
        EXPECT_EQ(state.holder->program, "sleep");
        EXPECT_EQ(state.reason, "in use by sleep (pid " + std::to_string(holder.pid()) + ")");

        const OpenResult refused = openCom1();
        EXPECT_EQ(refused.error, OpenError::Busy);
        ASSERT_TRUE(refused.state);
        EXPECT_EQ(refused.device, pty.slavePath());
        expectUntouched();
        EXPECT_FALSE(std::filesystem::exists(lockFile()));
    }
    EXPECT_EQ(queryPortState(pty.slavePath(), files).condition, PortCondition::Free);
    EXPECT_TRUE(openCom1().port);
}

// The wizard's discovery on a fixed port another program holds: not found, nothing sent,
// and the cause kept for whoever reports it.
TEST_F(PortStateOnPty, DiscoveryCountsAHeldPortAsBusy) {
    test::PortHolderProcess holder(pty.slavePath());
    SystemPortOpener opener(PortResolver({{1, pty.slavePath()}}), PortGuard{files, false});
    UpdateSession session;
    session.settings.portIndex = 1;
    EngineObserver quiet;
    Discovery discovery(session, opener, clock, quiet);
    EXPECT_EQ(discovery.run(), DiscoveryNotFound);
    ASSERT_EQ(discovery.openFailures().size(), 1u);
    EXPECT_EQ(discovery.openFailures().front().error, OpenError::Busy);
    ASSERT_TRUE(discovery.openFailures().front().state);
    EXPECT_EQ(discovery.openFailures().front().state->holder->pid, holder.pid());
    expectUntouched();
}

TEST_F(PortStateOnPty, LockFilesOfLiveProgramsKeepThePortBusy) {
    test::PortHolderProcess live("/dev/null");
    struct Case {
        const char* name;
        std::string text;
        PortCondition condition;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"live", lockText(live.pid()), PortCondition::Busy,
         "in use by sleep (pid " + std::to_string(live.pid()) + ")"},
        {"liveWithoutPadding", std::to_string(live.pid()), PortCondition::Busy, "in use by sleep"},
        {"unreadable", "not a pid\n", PortCondition::Busy, "which names no process"},
        {"ended", lockText(test::endedProcessId()), PortCondition::Free, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(lockFile()) << c.text;
        const PortState state = queryPortState(pty.slavePath(), files);
        EXPECT_EQ(state.condition, c.condition);
        EXPECT_NE(state.reason.find(c.reason), std::string::npos) << state.reason;
        const OpenResult opened = openCom1();
        EXPECT_EQ(opened.port != nullptr, c.condition == PortCondition::Free) << opened.reason;
        if (!opened.port) expectUntouched();
    }
}

TEST_F(PortStateOnPty, OwnLockFileReplacesAStaleOneAndGoesAtClose) {
    std::ofstream(lockFile()) << lockText(test::endedProcessId());
    {
        OpenResult opened = openPosixPort(pty.slavePath(), clock, files);
        ASSERT_TRUE(opened.port) << opened.reason;
        EXPECT_EQ(test::readWhole(lockFile()), lockText(::getpid()));
        // The same program asking again is refused too.
        EXPECT_EQ(openPosixPort(pty.slavePath(), clock, files).error, OpenError::Busy);
        EXPECT_TRUE(std::filesystem::exists(lockFile()));
        // The lock was written whole under another name first; nothing of that is left.
        for (const auto& entry : std::filesystem::directory_iterator(lockFile().parent_path()))
            EXPECT_EQ(entry.path(), lockFile());
    }
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
}

TEST_F(PortStateOnPty, MissingLockFolderDoesNotKeepThePortFromUse) {
    files.lockDir = root.path() / "no-such-folder";
    OpenResult opened = openPosixPort(pty.slavePath(), clock, files);
    EXPECT_TRUE(opened.port) << opened.reason;
}

// socat offers a pty of its own and keeps that pty's slave open beside the master: its
// other end, no competitor. The display's pty it holds as a FILE is held, by socat.
TEST_F(PortStateOnPty, BridgeOwningThePtyIsItsOtherEndAndHoldsWhatItBridges) {
    const auto bridge = root.path() / "sport";
    test::BackgroundProgram socat({"socat", "PTY,link=" + bridge.string() + ",raw,echo=0",
                                   "FILE:" + pty.slavePath() + ",raw,echo=0"});
    ASSERT_TRUE(test::BackgroundProgram::waitForPath(bridge));
    // socat opens the FILE side just after it made its pty
    for (int i = 0; i < 200; ++i) {
        if (queryPortState(pty.slavePath(), files).condition == PortCondition::Busy) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const PortState bridged = queryPortState(bridge.string(), files);
    EXPECT_EQ(bridged.condition, PortCondition::Free) << bridged.reason;
    const PortState display = queryPortState(pty.slavePath(), files);
    EXPECT_EQ(display.condition, PortCondition::Busy);
    EXPECT_EQ(display.reason, "in use by socat (pid " + std::to_string(socat.pid()) + ")");
}

// Names with device numbers of their own, aliases by link, and devices that are no line.
TEST_F(PortStateOnPty, AliasesAreJudgedAsWhatTheyStandFor) {
    const auto link = root.path() / "by-id-link";
    std::filesystem::create_symlink(pty.slavePath(), link);
    test::PortHolderProcess holder(pty.slavePath());
    struct Case {
        std::string path;
        PortCondition condition;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"/dev/tty", PortCondition::OwnTerminal, "it is the terminal this program runs in"},
        {"/dev/console", PortCondition::Console, "it is a system console"},
        {"/dev/null", PortCondition::NotSerial, "not a serial device"},
        {link.string(), PortCondition::Busy, "in use by sleep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (!std::filesystem::exists(c.path)) continue;
        const PortState state = queryPortState(c.path, files);
        EXPECT_EQ(state.condition, c.condition);
        EXPECT_NE(state.reason.find(c.reason), std::string::npos) << state.reason;
    }
    SystemPortOpener opener(PortResolver({{1, link.string()}}), PortGuard{files, false});
    const OpenResult refused = opener.open(kCom1, clock);
    EXPECT_EQ(refused.error, OpenError::Busy);
    EXPECT_EQ(refused.device, pty.slavePath());  // the real device, not the link
    expectUntouched();
}

// Every open is checked: a program that takes the port between two opens of one activity
// (discovery's close and the update's open) is found at the second.
TEST_F(PortStateOnPty, ProgramThatTookThePortSinceTheLastOpenIsFound) {
    SystemPortOpener opener(PortResolver({{1, pty.slavePath()}}), PortGuard{files, false});
    ASSERT_TRUE(opener.open(kCom1, clock).port);
    test::PortHolderProcess holder(pty.slavePath());
    const OpenResult refused = opener.open(kCom1, clock);
    EXPECT_EQ(refused.error, OpenError::Busy);
    ASSERT_TRUE(refused.state);
    EXPECT_EQ(refused.state->holder->pid, holder.pid());
    expectUntouched();
}

// One look through the processes serves many devices; each holder is found in it.
TEST_F(PortStateOnPty, OneLookNamesTheHolderOfEachDevice) {
    test::PtyPair other;
    test::PortHolderProcess first(pty.slavePath());
    test::PortHolderProcess second(other.slavePath());
    const DeviceHolders holders = DeviceHolders::look(files);
    for (const auto& [path, pid] :
         {std::pair{pty.slavePath(), first.pid()}, std::pair{other.slavePath(), second.pid()}}) {
        const PortState state = queryPortState(path, files, &holders);
        ASSERT_TRUE(state.holder) << path;
        EXPECT_EQ(state.holder->pid, pid);
    }
}

TEST(PortState, AbsentDevicesAndAddressesAreNotJudged) {
    EXPECT_EQ(queryPortState("/dev/no-such-serial-port").condition, PortCondition::Absent);
    EXPECT_EQ(queryPortState("tcp://127.0.0.1:1").condition, PortCondition::Free);
}

// A thread per port, as the station and a fleet run them: each open takes a lock file
// of its own, whole, however many threads of the program take theirs at the same moment.
TEST(PortLocks, ThreadsOpeningAtOnceEachTakeTheirWholeLock) {
    test::TempDir root;
    const HostFiles files = HostFiles::under(root.path());
    std::filesystem::create_directories(files.lockDir);
    constexpr int kThreads = 8;
    constexpr int kOpens = 200;
    std::vector<std::unique_ptr<test::PtyPair>> ptys;
    for (int i = 0; i < kThreads; ++i) ptys.push_back(std::make_unique<test::PtyPair>());
    std::atomic<int> unlocked{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            SystemClock clock;
            const std::string& device = ptys[i]->slavePath();
            const auto lock =
                files.lockDir / ("LCK.." + std::filesystem::path(device).filename().string());
            for (int n = 0; n < kOpens; ++n) {
                OpenResult opened = openPosixPort(device, clock, files);
                if (!opened.port) {
                    ++refused;
                    continue;
                }
                if (test::readWhole(lock) != lockText(::getpid())) ++unlocked;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(unlocked, 0);
    EXPECT_TRUE(std::filesystem::is_empty(files.lockDir)) << "a lock or its draft was left";
}

}  // namespace
}  // namespace tarvel
