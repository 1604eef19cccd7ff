#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/image/image_fixtures.h"

extern char** environ;

namespace tarvel::test {
namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the built tool with its output in files of the given folder.
RunResult runTool(const TempDir& dir, std::vector<std::string> args) {
    std::string tool = std::string(TARVEL_BINARY_DIR) + "/cli/tarvel-flash";
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto outPath = dir.path() / "stdout.txt";
    auto errPath = dir.path() / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readAll(outPath);
    result.err = readAll(errPath);
    return result;
}

struct KindCase {
    const char* fileName;
    std::string content;
    int kind;
    const char* kindName;
    const char* modelName;
    const char* version;
    const char* serial;
};

TEST(InfoCommand, JsonNamesEveryKind) {
    MainFirmwareSpec b;
    b.startSegment = 0x80;
    b.upperVersionText = "V4.00";
    std::vector<KindCase> cases = {
        {"A_V123.hex", mainFirmwareHex({}), 0, "MainFirmwareA", "MODEL-7", "V1.23", ""},
        {"b.hex", mainFirmwareHex(b), 1, "MainFirmwareB", "MODEL-7", "V4.00", ""},
        {"r.hex", subMicroHex(0xA5, 0x23), 2, "SubMicroTqr", "TQR Series", "V0.23", ""},
        {"m.hex", subMicroHex(0x11, 0x24), 3, "SubMicroTqm", "TQM Series", "V0.24", ""},
        {"u.hex", mcuHex(0x05), 4, "McuBoard", "TQM Series", "V0.05", ""},
        {"v.ddc", edidDump(false, "VG", "S1"), 5, "VgaEdid", "VG", "", "S1\n          "},
        {"d.ddc", edidDump(true, "DV", "S2"), 6, "DviEdid", "DV", "", "S2\n          "},
    };
    TempDir dir;
    for (const auto& c : cases) {
        auto path = dir.write(c.fileName, c.content);
        RunResult r = runTool(dir, {"info", path.string(), "--json"});
        ASSERT_EQ(r.status, 0) << c.fileName << ": " << r.err;
        auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["ok"], true) << c.fileName;
        EXPECT_EQ(j["kind"], c.kind) << c.fileName;
        EXPECT_EQ(j["kindName"], c.kindName) << c.fileName;
        EXPECT_EQ(j["modelName"], c.modelName) << c.fileName;
        EXPECT_EQ(j["version"], c.version) << c.fileName;
        EXPECT_EQ(j["fileName"], c.fileName) << c.fileName;
        EXPECT_EQ(j["serialSuggestion"], c.serial) << c.fileName;
        EXPECT_EQ(j["error"], "") << c.fileName;
        EXPECT_FALSE(j["releaseDate"].get<std::string>().empty()) << c.fileName;
        EXPECT_NE(j["description"].get<std::string>().find(c.fileName), std::string::npos);
    }
}

// The suggested serial is the EDID's bytes as they are, which need not be UTF-8.
TEST(InfoCommand, JsonStaysValidForBytesThatAreNotUtf8) {
    TempDir dir;
    auto path = dir.write("odd.ddc", edidDump(false, "M", "S\xC1\xFF"));
    RunResult r = runTool(dir, {"info", path.string(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["serialSuggestion"].get<std::string>().substr(0, 1), "S");
}

TEST(InfoCommand, TextOutputShowsTheDescription) {
    TempDir dir;
    auto path = dir.write("r.hex", subMicroHex(0xA5, 0x23));
    RunResult r = runTool(dir, {"info", path.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Kind: SubMicroTqr (2)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Version: V0.23\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("- TQR Sub Micro: WT6703F\n- Firmware version: V0.23 \n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.err, "");
}

TEST(InfoCommand, FailureShowsTheFixedTextAndTheReason) {
    TempDir dir;
    auto path = dir.write("bad.hex", "\n" + hexRecord({0, 0, {1}, true}));
    RunResult r = runTool(dir, {"info", path.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "File not found or Firmware Hex file format error!\n");
    EXPECT_NE(r.err.find("line 2: record checksum does not sum to 0"), std::string::npos) << r.err;

    r = runTool(dir, {"info", (dir.path() / "missing.hex").string(), "--json"});
    EXPECT_EQ(r.status, 1);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ok"], false);
    EXPECT_TRUE(j["kind"].is_null());
    EXPECT_EQ(j["fileName"], "missing.hex");
    EXPECT_EQ(j["description"], "File not found or Firmware Hex file format error!");
    EXPECT_EQ(j["error"], "cannot open " + dir.folder() + "missing.hex: No such file or directory");
}

TEST(InfoCommand, NameWithoutFolderIsReadFromTheWorkingFolder) {
    TempDir dir;
    dir.write("here.hex", mcuHex(0x09));
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    RunResult r = runTool(dir, {"info", "here.hex", "--json"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["version"], "V0.09");
}

}  // namespace
}  // namespace tarvel::test
