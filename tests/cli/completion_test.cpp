// The shipped bash completion, run by bash with bash-completion's own library: --port (and
// -p, and --port=) offers the ports tarvel-flash ports lists on this machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/pty_pair.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

const std::string kLibrary = "/usr/share/bash-completion/bash_completion";
const std::string kCompletion = TARVEL_SOURCE_DIR "/dist/bash-completion/tarvel-flash";

std::set<std::string> words(const std::string& text) {
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.insert(word);
    return out;
}

// What the completion offers for the command line, the cursor at its end.
std::set<std::string> offered(const std::string& line, const std::string& config) {
    const std::string script = "source " + kLibrary + "; source " + kCompletion +
                               "; COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE};"
                               " read -ra COMP_WORDS <<<\"$COMP_LINE\";"
                               " [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('');"
                               " COMP_CWORD=$((${#COMP_WORDS[@]} - 1));"
                               " _tarvel_flash; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return words(runProgram({"/usr/bin/env", "XDG_CONFIG_HOME=" + config, "bash", "-c", script,
                             "completion", line})
                     .out);
}

TEST(BashCompletion, PortOffersThePortsTheToolLists) {
    if (!std::filesystem::exists(kLibrary)) GTEST_SKIP() << "bash-completion is not installed";
    TempDir config;
    PtyPair pty;
    std::filesystem::create_directories(config.path() / "Quensa");
    config.write("Quensa/tarvel-updater.ini", "[Ports]\nCOM40=" + pty.slavePath() + "\n");
    const ToolRun ports = runProgram(
        {"/usr/bin/env", "XDG_CONFIG_HOME=" + config.path().string(), toolExecutable(), "ports"});
    ASSERT_EQ(ports.exitStatus, 0) << ports.err;
    std::set<std::string> listed{"tcp://"};
    std::istringstream table(ports.out);
    for (std::string name, device; table >> name >> device;) {
        if (name.rfind("COM", 0) == 0) listed.insert({name, device});
        table.ignore(1 << 20, '\n');
    }
    ASSERT_TRUE(listed.count("COM40")) << ports.out;
    ASSERT_TRUE(listed.count(pty.slavePath())) << ports.out;

    const std::string tool = toolExecutable();
    for (const std::string& line : {tool + " update x.hex --port ", tool + " discover -p "})
        EXPECT_EQ(offered(line, config.path().string()), listed) << line;
    // --port=COM4 completes the value after the "=" as well.
    const auto afterEquals = offered(tool + " update x.hex --port=COM4", config.path().string());
    EXPECT_TRUE(afterEquals.count("COM40")) << afterEquals.size();
    for (const std::string& port : afterEquals) EXPECT_EQ(port.rfind("COM4", 0), 0u) << port;
}

// Each command's options as its help lists them are the ones the completion offers.
TEST(BashCompletion, OffersEveryOptionTheHelpLists) {
    if (!std::filesystem::exists(kLibrary)) GTEST_SKIP() << "bash-completion is not installed";
    TempDir config;
    for (const std::string command : {"info", "plan", "discover", "update", "ports"}) {
        std::set<std::string> listed;
        std::istringstream help(runTool({command, "--help"}).out);
        for (std::string line; std::getline(help, line);) {
            std::smatch option;
            if (std::regex_search(line, option, std::regex("^  (?:-[a-z],)?(--[a-z-]+)")))
                listed.insert(option[1]);
        }
        EXPECT_EQ(offered("tarvel-flash " + command + " --", config.path().string()), listed)
            << command;
    }
}

}  // namespace
}  // namespace tarvel::test
