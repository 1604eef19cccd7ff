// What the two command-line programs share: `--version` (the project's one version number
// and the build, on one line, without a subcommand or a port) and exit status 2 for a
// usage error.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <regex>
#include <string>
#include <vector>

#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

struct Program {
    std::string executable;
    std::string name;
};

std::vector<Program> programs() {
    return {{toolExecutable(), "tarvel-flash"}, {SimProcess::executable(), "tarvel-display-sim"}};
}

TEST(CommonOptions, VersionIsTheAboutBoxVersionAndTheBuild) {
    for (const Program& c : programs()) {
        ToolRun r = runProgram({c.executable, "--version"});
        EXPECT_EQ(r.exitStatus, 0) << c.name << ": " << r.err;
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.name + R"( 1\.0\.2 \(build \S+\)\n)")))
            << c.name << " printed: " << r.out;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(CommonOptions, UsageErrorsExitTwo) {
    struct Case {
        std::string executable;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {toolExecutable(), {"--bogus"}},
        {toolExecutable(), {"info"}},  // FILE missing
        {SimProcess::executable(), {"--bogus"}},
        {SimProcess::executable(), {"--start", "sideways"}},
        {SimProcess::executable(), {"--tcp", "0", "--link", "/tmp/x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> command{c.executable};
        command.insert(command.end(), c.args.begin(), c.args.end());
        ToolRun r = runProgram(command);
        EXPECT_EQ(r.exitStatus, 2) << c.executable << ' ' << c.args.front() << ": " << r.err;
        EXPECT_NE(r.err, "") << c.executable << ' ' << c.args.front();
    }
}

}  // namespace
}  // namespace tarvel::test
#endif
