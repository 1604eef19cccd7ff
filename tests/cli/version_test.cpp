// `--version` of the two command-line programs: the project's one version number and the
// build, on one line, without a subcommand or a port.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <regex>
#include <string>

#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

TEST(VersionOption, BothProgramsPrintTheAboutBoxVersionAndTheBuild) {
    struct Case {
        std::string executable;
        std::string name;
    };
    for (const Case& c : {Case{toolExecutable(), "tarvel-flash"},
                          Case{SimProcess::executable(), "tarvel-display-sim"}}) {
        ToolRun r = runProgram({c.executable, "--version"});
        EXPECT_EQ(r.exitStatus, 0) << c.name << ": " << r.err;
        EXPECT_TRUE(std::regex_match(r.out, std::regex(c.name + R"( 1\.0\.2 \(build \S+\)\n)")))
            << c.name << " printed: " << r.out;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

}  // namespace
}  // namespace tarvel::test
#endif
