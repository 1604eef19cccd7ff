// Image files written by tools nobody here wrote: Intel HEX from binutils' objcopy and
// EDID dumps from xxd, made from binary images at test time. A test is skipped where its
// tool is not installed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/spawn.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

// Runs a program found on PATH with its input from a file; false when it cannot be
// started or does not succeed.
bool runWithInput(std::vector<std::string> args, const std::string& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    const pid_t pid = spawnCommand(std::move(args), &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The text a tool makes of a binary image: tool(binary path, output path) gives the
// arguments. Empty when the tool is missing.
template <typename Args>
std::string toolOutput(const Bytes& binary, Args args) {
    TempDir dir;
    auto in = dir.write("image.bin", std::string(binary.begin(), binary.end()));
    auto out = dir.path() / "image.out";
    if (!runWithInput(args(in.string(), out.string()), in.string())) return {};
    return readWhole(out);
}

// objcopy's Intel HEX of a binary image, at the given address and start address.
std::string objcopyHex(const Bytes& binary, std::uint32_t address,
                       const std::string& startAddress = "") {
    return toolOutput(binary, [&](const std::string& in, const std::string& out) {
        std::vector<std::string> args = {"objcopy", "-I", "binary", "-O", "ihex"};
        if (address != 0) {
            char change[32];
            std::snprintf(change, sizeof change, ".data+0x%X", static_cast<unsigned>(address));
            args.insert(args.end(), {"--change-section-address", change});
        }
        if (!startAddress.empty()) args.insert(args.end(), {"--set-start", startAddress});
        args.insert(args.end(), {in, out});
        return args;
    });
}

// xxd reads its standard input ("-"), so that a C array's name, made from the file's
// name, brings no digits of its own.
std::string xxdDump(const Bytes& binary, std::vector<std::string> options) {
    return toolOutput(binary, [&](const std::string&, const std::string& out) {
        std::vector<std::string> args = {"xxd"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {"-", out});
        return args;
    });
}

void append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// 80 KiB of main firmware (so the HEX crosses a 64 KiB boundary): the embedded EDID from
// offset 16 and the lower version signature with version 3, 7, 'b' after it.
Bytes mainFirmwareBinary() {
    Bytes image(16, 0x33);
    append(image, makeEdid(true, "TOOLMON", "SN1"));
    append(image, signatureRecord("June 18, 2007 6:"));
    Bytes version(16, 0x00);
    version[12] = 3, version[13] = 7, version[14] = 'b';
    append(image, version);
    image.resize(80 * 1024, 0x5A);
    return image;
}

TEST(ToolWrittenFiles, ObjcopyMainFirmware) {
    const Bytes binary = mainFirmwareBinary();
    if (objcopyHex(binary, 0x600000).empty()) GTEST_SKIP() << "objcopy is not installed";
    // A start address CS:IP of 6000:0000 is written as the start segment record 60 00 00 00.
    const std::pair<const char*, std::uint8_t> cases[] = {
        {"0x60000", MainFirmwareA}, {"0xA0000", MainFirmwareB}, {"0x80000", MainFirmwareB}};
    for (auto [start, kind] : cases) {
        std::string hex = objcopyHex(binary, 0x600000, start);
        ASSERT_NE(hex.find(":0200000400619"), std::string::npos) << "no 64 KiB step";
        Loaded l = loadContent(hex, "tool.hex");
        ASSERT_TRUE(l.outcome.ok) << start << ": " << l.outcome.error;
        EXPECT_EQ(l.image.kind, kind) << start;
        EXPECT_EQ(l.image.modelName, "TOOLMON") << start;
        EXPECT_EQ(l.image.version, "V3.07b") << start;
    }
    // Without a start address objcopy writes no start record: no kind is decided.
    Loaded l = loadContent(objcopyHex(binary, 0x600000), "tool_V100.hex");
    EXPECT_FALSE(l.outcome.ok);
    EXPECT_EQ(l.image.kind, MainFirmwareA);
    EXPECT_EQ(l.outcome.error, "no start segment address record (type 3) in the file");
    // Below 1 MiB objcopy steps over 64 KiB with extended segment records, which a large
    // image may not hold.
    l = loadContent(objcopyHex(binary, 0, "0x60000"));
    EXPECT_FALSE(l.outcome.ok);
    EXPECT_EQ(l.outcome.error,
              "line 4097: extended segment address record (type 2) in a large image");
}

TEST(ToolWrittenFiles, ObjcopySmallImages) {
    const std::pair<Bytes, std::pair<std::uint8_t, const char*>> cases[] = {
        {subMicroMemory(0xA5, 0x23), {SubMicroTqr, "V0.23"}},
        {mcuMemory(0x05), {McuBoard, "V0.05"}}};
    for (const auto& [binary, expected] : cases) {
        std::string hex = objcopyHex(binary, 0);
        if (hex.empty()) GTEST_SKIP() << "objcopy is not installed";
        Loaded l = loadContent(hex);
        ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
        EXPECT_EQ(l.image.kind, expected.first);
        EXPECT_EQ(l.image.version, expected.second);
    }
}

struct XxdCase {
    std::vector<std::string> options;
    const char* error;  // empty: loads as VgaEdid
};

// xxd's dumps, brought into the EDID text size range by line ends after them.
TEST(ToolWrittenFiles, XxdDumps) {
    const Bytes edid = makeEdid(false, "REALMON", "SN77");
    if (xxdDump(edid, {}).empty()) GTEST_SKIP() << "xxd is not installed";
    const std::vector<XxdCase> cases = {
        {{"-u", "-i"}, ""},                                         // 0X00, 0XFF, ...
        {{"-u", "-p", "-c", "1"}, ""},                              // one byte a line
        {{"-i"}, "two-digit byte tokens, 256 needed"},              // 0x00, 0xff: lower case
        {{"-u", "-p"}, "EDID dump holds 0 two-digit byte tokens"},  // 60-digit runs
        // The character column's "EA" of REALMON is a byte, so the dump's last is not read.
        {{"-u", "-g", "1"}, "EDID extension block checksum does not sum to 0"},
    };
    for (const auto& c : cases) {
        std::string name = "xxd";
        for (const auto& o : c.options) name += " " + o;
        std::string dump = xxdDump(edid, c.options);
        ASSERT_FALSE(dump.empty()) << name;
        Loaded l = loadContent(padTo(dump, 12000), "monitor.txt");
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(l.outcome.ok) << name << ": " << l.outcome.error;
            EXPECT_EQ(l.image.kind, VgaEdid) << name;
            EXPECT_EQ(l.image.modelName, "REALMON") << name;
        } else {
            EXPECT_FALSE(l.outcome.ok) << name;
            EXPECT_NE(l.outcome.error.find(c.error), std::string::npos)
                << name << ": " << l.outcome.error;
        }
    }
}

}  // namespace
}  // namespace tarvel::test
