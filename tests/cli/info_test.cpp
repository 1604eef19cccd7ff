
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "base/hex_text.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

// Runs the built tool.
ToolRun runTool(const TempDir&, std::vector<std::string> args) {
    return test::runTool(std::move(args));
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
        ToolRun r = runTool(dir, {"info", path.string(), "--json"});
        ASSERT_EQ(r.exitStatus, 0) << c.fileName << ": " << r.err;
        auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j["ok"], true) << c.fileName;
        EXPECT_EQ(j["image"]["kindNumber"], c.kind) << c.fileName;
        EXPECT_EQ(j["image"]["kind"], c.kindName) << c.fileName;
        EXPECT_EQ(j["image"]["model"], c.modelName) << c.fileName;
        EXPECT_EQ(j["image"]["version"], c.version) << c.fileName;
        EXPECT_EQ(j["image"]["file"], c.fileName) << c.fileName;
        EXPECT_EQ(j["serialSuggestion"], c.serial) << c.fileName;
        EXPECT_EQ(j["serialSuggestionHex"],
                  hexText(std::span(reinterpret_cast<const std::uint8_t*>(c.serial),
                                    std::strlen(c.serial))))
            << c.fileName;
        EXPECT_EQ(j["error"], "") << c.fileName;
        EXPECT_FALSE(j["image"]["releaseDate"].get<std::string>().empty()) << c.fileName;
        EXPECT_NE(j["description"].get<std::string>().find(c.fileName), std::string::npos);
    }
}

// The suggested serial is the EDID's bytes as they are, which need not be UTF-8: the text
// reads them one character per byte (Latin-1), and the hex gives the bytes themselves.
TEST(InfoCommand, SerialBytesAboveAsciiAreKeptExactly) {
    TempDir dir;
    auto path = dir.write("odd.ddc", edidDump(false, "M", "S\xC1\xFF"));
    ToolRun r = runTool(dir, {"info", path.string(), "--json"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["serialSuggestion"], "S\u00C1\u00FF\n         ");
    EXPECT_EQ(j["serialSuggestionHex"], "53C1FF0A202020202020202020");
    ToolRun text = runTool(dir, {"info", path.string()});
    EXPECT_NE(text.out.find("Suggested serial: S\u00C1\u00FF\n"), std::string::npos) << text.out;
}

TEST(InfoCommand, TextOutputShowsTheDescription) {
    TempDir dir;
    auto path = dir.write("r.hex", subMicroHex(0xA5, 0x23));
    ToolRun r = runTool(dir, {"info", path.string()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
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
    ToolRun r = runTool(dir, {"info", path.string()});
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.out, "File not found or Firmware Hex file format error!\n");
    EXPECT_NE(r.err.find("line 2: record checksum does not sum to 0"), std::string::npos) << r.err;

    r = runTool(dir, {"info", (dir.path() / "missing.hex").string(), "--json"});
    EXPECT_EQ(r.exitStatus, 1);
    auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ok"], false);
    EXPECT_TRUE(j["image"]["kind"].is_null());  // never main firmware's 0
    EXPECT_TRUE(j["image"]["kindNumber"].is_null());
    EXPECT_EQ(j["image"]["file"], "missing.hex");
    EXPECT_EQ(j["description"], "File not found or Firmware Hex file format error!");
    EXPECT_EQ(j["error"], "cannot open " + dir.folder() + "missing.hex: No such file or directory");
}

TEST(InfoCommand, NameWithoutFolderIsReadFromTheWorkingFolder) {
    TempDir dir;
    dir.write("here.hex", mcuHex(0x09));
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    ToolRun r = runTool(dir, {"info", "here.hex", "--json"});
    std::filesystem::current_path(previous);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["image"]["version"], "V0.09");
}

}  // namespace
}  // namespace tarvel::test
