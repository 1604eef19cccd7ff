// tarvel-flash on a machine with other users of its ports: a port another program holds,
// consoles, its own terminal, the wizard's port map, and the line settings it leaves.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/port_fixtures.h"
#include "tests/support/tool_display_fixture.h"

namespace tarvel::test {
namespace {

constexpr const char* kScale = "0.05";
constexpr int kSearchedComNumbers = 128;
const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";

class ToolOnSharedMachine : public ToolWithDisplay {
  protected:
    ToolOnSharedMachine() : ToolWithDisplay(kScale) {}
    void SetUp() override {
        startDisplay({{"start", "on"}, {"modelName", "TVL-5500 LX"}, {"eraseMs", 300}});
        std::filesystem::create_directories(root.path() / "var/lock");
        settings = com5Settings();
    }
    // Through COM5 of a settings file, with consoles and lock files under root.
    std::vector<std::string> viaCom5(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(),
                         {"--port", "COM5", "--settings", settings.string(), "--system-root",
                          root.path().string(), "--time-scale", kScale});
        return arguments;
    }
    std::string com5() const { return "COM5 (" + sim->portPath() + ")"; }
    void declareConsole() {
        std::filesystem::create_directories(root.path() / "sys/class/tty/console");
        std::ofstream(root.path() / "sys/class/tty/console/active")
            << "tty0 " << sim->portPath().substr(5) << "\n";
    }

    TempDir root;
    std::filesystem::path settings;
};

TEST_F(ToolOnSharedMachine, PortHeldByAnotherProgramGetsNoByte) {
    const termios found = cookedSettings(deviceSettings(sim->portPath()));
    setDeviceSettings(sim->portPath(), found);
    {
        PortHolderProcess holder(sim->portPath());
        ToolRun run = runTool(viaCom5({"update", kMainSample}));
        EXPECT_EQ(run.exitStatus, 9) << run.out << run.err;
        EXPECT_NE(
            run.err.find(com5() + " is in use by sleep (pid " + std::to_string(holder.pid()) + ")"),
            std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(sameSettings(deviceSettings(sim->portPath()), found));
    EXPECT_EQ(framesReceived(), 0u);
}

TEST_F(ToolOnSharedMachine, LiveLockFileKeepsThePortAndOursIsGoneAfterTheUpdate) {
    const auto lock = root.path() / "var/lock" / ("LCK.." + sim->portPath().substr(9));
    {
        PortHolderProcess minicom("/dev/null");
        std::ofstream(lock) << "      " << minicom.pid() << "\n";
        ToolRun refused = runTool(viaCom5({"discover"}));
        EXPECT_EQ(refused.exitStatus, 9) << refused.err;
        EXPECT_NE(refused.err.find(com5() + " is in use by sleep"), std::string::npos)
            << refused.err;
    }
    // The holder has ended: its lock is stale and gives way.
    ToolRun run = runTool(viaCom5({"update", kMainSample}));
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(lock));
    EXPECT_GT(framesReceived(), 0u);
}

TEST_F(ToolOnSharedMachine, ConsoleIsRefusedByNameSkippedBySearchAndUsedWhenForced) {
    declareConsole();
    ToolRun named = runTool(viaCom5({"discover"}));
    EXPECT_EQ(named.exitStatus, 10) << named.err;
    EXPECT_NE(named.err.find(com5() + " is left alone: it is a system console (--force"),
              std::string::npos)
        << named.err;

    // A search reaches COM5 through the settings file and passes it by, with its reason
    // in the trace. Every other COM number the search tries leads into the test's folder:
    // the fake root hides the machine's own console, whose UART is COM1 by default.
    std::string map = "[Ports]\n";
    for (int com = 1; com <= kSearchedComNumbers; ++com)
        map += "COM" + std::to_string(com) + "=" +
               (com == 5 ? sim->portPath() : (dir.path() / "absent").string()) + "\n";
    const auto searchSettings = dir.write("search-ports.ini", map);
    const auto trace = dir.path() / "search.txt";
    ToolRun search =
        runTool({"discover", "--settings", searchSettings.string(), "--system-root",
                 root.path().string(), "--time-scale", "0.01", "--trace", trace.string()});
    EXPECT_EQ(search.exitStatus, 3) << search.err;
    EXPECT_NE(search.err.find(com5() + " skipped: it is a system console"), std::string::npos)
        << search.err;
    EXPECT_NE(readWhole(trace).find("COM5 (" + sim->portPath() + ") open-failed (" +
                                    sim->portPath() + ": it is a system console)"),
              std::string::npos);
    EXPECT_EQ(framesReceived(), 0u);
}

TEST_F(ToolOnSharedMachine, ForcedConsoleIsUsed) {
    declareConsole();
    ToolRun forced = runTool(viaCom5({"discover", "--force"}));
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_GT(framesReceived(), 0u);
}

// The tool started on the display's line as its controlling terminal.
TEST_F(ToolOnSharedMachine, OwnTerminalIsRefused) {
    const auto errFile = dir.path() / "err";
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const int terminal = ::open(sim->portPath().c_str(), O_RDWR);  // becomes the terminal
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (terminal < 0 || err < 0) ::_exit(120);
        ::dup2(err, 1);
        ::dup2(err, 2);
        ::close(terminal);
        const std::string tool = toolExecutable();
        ::execl(tool.c_str(), tool.c_str(), "discover", "--port", sim->portPath().c_str(),
                "--time-scale", kScale, static_cast<char*>(nullptr));
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10) << readWhole(errFile);
    EXPECT_NE(readWhole(errFile).find("it is the terminal this program runs in"), std::string::npos)
        << readWhole(errFile);
    EXPECT_EQ(framesReceived(), 0u);
}

// A pty bridge of socat's between the tool and the display: the tool's port is socat's
// own pty, whose slave socat keeps open too.
// The bridge keeps one line speed whatever the tool sets, so the display takes any.
TEST_F(ToolOnSharedMachine, UpdateGoesThroughASocatPtyBridge) {
    sim = std::make_unique<SimProcess>(std::vector<std::string>{
        "--scenario",
        SimProcess::writeScenario(
            dir,
            {{"start", "on"}, {"modelName", "TVL-5500 LX"}, {"anySpeed", true}, {"eraseMs", 300}})
            .string(),
        "--time-scale", kScale});
    const auto bridge = dir.path() / "sport";
    BackgroundProgram socat({"socat", "PTY,link=" + bridge.string() + ",raw,echo=0",
                             "FILE:" + sim->portPath() + ",raw,echo=0"});
    ASSERT_TRUE(BackgroundProgram::waitForPath(bridge));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // socat opens the FILE side
    ToolRun run = runTool({"update", kMainSample, "--port", bridge.string(), "--time-scale", kScale,
                           "--system-root", root.path().string()});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    // The display's own pty is socat's now: held, and said so.
    ToolRun direct =
        runTool({"discover", "--port", sim->portPath(), "--time-scale", kScale, "--force"});
    EXPECT_EQ(direct.exitStatus, 9) << direct.err;
    EXPECT_NE(direct.err.find("in use by socat (pid " + std::to_string(socat.pid()) + ")"),
              std::string::npos)
        << direct.err;
}

// Names that stand for the user's terminal or the console, and devices that are no line.
TEST_F(ToolOnSharedMachine, AliasesOfTheTerminalAndConsoleAreRefusedAndNoLineIsNoSerialDevice) {
    struct Case {
        const char* port;
        int exitStatus;
        const char* says;
    };
    for (const Case& c : {Case{"/dev/tty", 10,
                               "/dev/tty is left alone: it is the terminal this "
                               "program runs in (--force uses it anyway)"},
                          Case{"/dev/console", 10,
                               "/dev/console is left alone: it is a system "
                               "console (--force uses it anyway)"},
                          Case{"/dev/null", 3, "/dev/null: not a serial device"}}) {
        SCOPED_TRACE(c.port);
        if (!std::filesystem::exists(c.port)) continue;
        ToolRun run = runTool({"discover", "--port", c.port, "--time-scale", kScale});
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("in use by"), std::string::npos) << run.err;
    }
}

// A run killed with the port marked exclusive leaves the mark on a pty; an ordinary user
// is then kept out with nobody holding it, and told so.
TEST_F(ToolOnSharedMachine, ExclusiveMarkLeftByAKilledRunIsNamedForAnOrdinaryUser) {
    if (!std::filesystem::exists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
    ToolRun marked = runProgram({"python3", "-c",
                                 "import fcntl, os, signal, sys, termios\n"
                                 "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                                 "fcntl.ioctl(fd, termios.TIOCEXCL)\n"
                                 "os.kill(os.getpid(), signal.SIGKILL)\n",
                                 sim->portPath()});
    ASSERT_EQ(marked.exitStatus, -1) << marked.err;  // killed
    std::filesystem::permissions(sim->portPath(), std::filesystem::perms::all);
    ToolRun run = runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                              "--clear-groups", toolExecutable(), "discover", "--port",
                              sim->portPath(), "--time-scale", kScale});
    if (run.exitStatus != 9 && run.err.find("setpriv") != std::string::npos)
        GTEST_SKIP() << "cannot change user here: " << run.err;
    EXPECT_EQ(run.exitStatus, 9) << run.err;
    EXPECT_NE(run.err.find("marked exclusive (TIOCEXCL), but no program holds it"),
              std::string::npos)
        << run.err;
    // Root may open it; the run clears the mark when it closes the port.
    EXPECT_EQ(runTool({"discover", "--port", sim->portPath(), "--time-scale", kScale}).exitStatus,
              0);
    EXPECT_EQ(runProgram({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                          toolExecutable(), "discover", "--port", sim->portPath(), "--time-scale",
                          kScale})
                  .exitStatus,
              0);
}

// A second program takes the port in the pause between discovery and the update's open:
// the update's open finds it, and no frame reaches the display.
TEST_F(ToolOnSharedMachine, ProgramThatTakesThePortAfterDiscoveryGetsNoFrame) {
    RunningTool tool(dir, {"update", kMainSample, "--port", sim->portPath(), "--time-scale", "1",
                           "--system-root", root.path().string()});
    ASSERT_TRUE(tool.waitForOutput("Display found on"));
    PortHolderProcess holder(sim->portPath());
    EXPECT_EQ(tool.wait(), 9) << tool.err();
    EXPECT_NE(tool.err().find(sim->portPath() + " is in use by sleep (pid " +
                              std::to_string(holder.pid()) + "); nothing was sent to it"),
              std::string::npos)
        << tool.err();
    EXPECT_EQ(tool.err().find("Update AP error!!"), std::string::npos) << tool.err();
    sim->stop();
    for (const auto& line : sim->transcript())
        EXPECT_EQ(line["frame"].get<std::string>().find("URT"), std::string::npos) << line;
}

// COMn maps as the wizard maps it: from the settings file it keeps in the configuration
// folder, with QSettings' quoting and escapes.
TEST_F(ToolOnSharedMachine, WizardsPortMapIsReadFromItsSettingsFile) {
    const auto link = dir.path() / "display; \"line\" 1";
    std::filesystem::create_symlink(sim->portPath(), link);
    TempDir config;
    std::filesystem::create_directories(config.path() / "Quensa");
    std::ofstream(config.path() / "Quensa/tarvel-updater.ini")
        << "[General]\nPorts\\COM9=/dev/null\n\n[Standard]\nINI%20File=x.hex\n\n[Ports]\n"
        << "COM7=\"" << dir.path().string() << "/display; \\\"line\\\" 1\"\n";
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    ToolRun run = runTool({"discover", "--port", "COM7", "--time-scale", kScale, "--json",
                           "--system-root", root.path().string()});
    ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["displays"][0]["model"], "TVL-5500 LX");

    ToolRun missing = runTool({"discover", "--port", "COM5", "--settings", "/nonexistent/ports.ini",
                               "--time-scale", kScale});
    EXPECT_EQ(missing.exitStatus, 2);
    EXPECT_NE(missing.err.find("/nonexistent/ports.ini"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace tarvel::test
