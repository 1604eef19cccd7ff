// What tarvel-flash writes (--trace, --log) never destroys what it reads, and an output it
// cannot write is said before any port opens: real files, links and a simulated display.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/tool_display_fixture.h"

namespace tarvel::test {
namespace {

constexpr const char* kScale = "0.05";
const std::string kMainSample = TARVEL_SOURCE_DIR "/resources/samples/TVL5500_V105.hex";

class ToolOutputFiles : public ToolWithDisplay {
  protected:
    ToolOutputFiles() : ToolWithDisplay(kScale) {}
    void SetUp() override {
        startDisplay({{"start", "on"}, {"modelName", "TVL-5500"}});
        std::filesystem::copy_file(kMainSample, image);
        settings = com5Settings();
    }
    ToolRun update(std::vector<std::string> extra) {
        std::vector<std::string> args{"update",     image.string(),    "--port",       "COM5",
                                      "--settings", settings.string(), "--time-scale", kScale};
        args.insert(args.end(), extra.begin(), extra.end());
        return runTool(args);
    }

    std::filesystem::path image = dir.path() / "fw.hex";
    std::filesystem::path settings;
};

// The trace would empty the image before the update reads it; the log would grow into it.
TEST_F(ToolOutputFiles, OutputThatIsAnInputIsRefusedAndTheInputKept) {
    const auto link = dir.path() / "fw-link.hex";
    std::filesystem::create_symlink(image, link);
    const auto both = (dir.path() / "both.txt").string();
    struct Case {
        std::vector<std::string> options;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"--trace", image.string()},
         "--trace " + image.string() + " is the image file; writing there would destroy it"},
        {{"--log", image.string()}, "--log " + image.string() + " is the image file"},
        {{"--trace", link.string()}, "--trace " + link.string() + " is the image file"},
        {{"--trace", settings.string()}, "is the settings file"},
        {{"--trace", both, "--log", both}, "--trace and --log name the same file " + both},
    };
    const std::string imageBytes = readWhole(image);
    const std::string settingsText = readWhole(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::filesystem::remove(both);
        ToolRun run = update(c.options);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(readWhole(image), imageBytes);
        EXPECT_EQ(readWhole(settings), settingsText);
        EXPECT_EQ(run.out.find("Looking for Display"), std::string::npos) << run.out;
    }
    EXPECT_EQ(framesReceived(), 0u);
}

TEST_F(ToolOutputFiles, UnwritableOutputIsSaidBeforeAnyPortOpens) {
    const auto folder = dir.path() / "no-such-folder";
    for (const std::string option : {"--log", "--trace"}) {
        SCOPED_TRACE(option);
        ToolRun run = update({option, (folder / "out.txt").string()});
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        const std::string what = option == "--log" ? "log" : "trace";
        EXPECT_NE(run.err.find("cannot write the " + what + " to " + (folder / "out.txt").string() +
                               ": No such file or directory"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
    ToolRun discover = runTool({"discover", "--port", "COM5", "--settings", settings.string(),
                                "--trace", settings.string()});
    EXPECT_EQ(discover.exitStatus, 2) << discover.err;
    EXPECT_NE(discover.err.find("is the settings file"), std::string::npos) << discover.err;
    EXPECT_EQ(framesReceived(), 0u);
}

// A log that was not there is made by the run, and a good run leaves its record in it.
TEST_F(ToolOutputFiles, WritableOutputsAreWrittenAfterTheChecks) {
    const auto log = dir.path() / "updates.log";
    const auto trace = dir.path() / "trace.txt";
    ToolRun run = update({"--log", log.string(), "--trace", trace.string()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(readWhole(log))["exitStatus"], 0) << readWhole(log);
    EXPECT_NE(readWhole(trace).find("open"), std::string::npos);
}

}  // namespace
}  // namespace tarvel::test
