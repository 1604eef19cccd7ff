// `tarvel-flash plan` run as a real process on real files.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/checksum.h"
#include "link/edid_programming.h"
#include "tests/support/hex_fixtures.h"
#include "tests/support/sim_process.h"
#include "tests/support/tool_process.h"

namespace tarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using nlohmann::json;
namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    return test::readWhole(path);
}

Bytes slurpBytes(const fs::path& path) {
    std::string s = slurp(path);
    return Bytes(s.begin(), s.end());
}

// Runs tarvel-flash with the arguments.
test::ToolRun runFlash(const test::TempDir&, std::vector<std::string> args) {
    if (!fs::exists(test::toolExecutable()))
        ADD_FAILURE() << test::toolExecutable() << " is not built";
    return test::runTool(std::move(args));
}

Bytes ramp(std::size_t n, std::uint8_t first = 0) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

void append(Bytes& to, const Bytes& frame) {
    to.insert(to.end(), frame.begin(), frame.end());
}

Bytes sealed(Bytes frame) {
    frame.push_back(zeroSum(frame));
    return frame;
}

// The frames as the display's loader expects them, spelt out byte by byte.
Bytes firmwareFrame(std::uint16_t upper, std::uint16_t lower, const Bytes& data) {
    auto n = data.size();
    Bytes f{0x03,
            0x10,
            0xED,
            std::uint8_t(upper >> 8),
            std::uint8_t(upper),
            std::uint8_t(lower >> 8),
            std::uint8_t(lower),
            0,
            0,
            std::uint8_t(n >> 8),
            std::uint8_t(n)};
    append(f, data);
    std::uint16_t crc = blockCrc16(data);
    append(f, {0, 0, std::uint8_t(crc >> 8), std::uint8_t(crc)});
    return f;
}

Bytes blockDownload(std::uint8_t sub, std::uint16_t offset, const Bytes& image) {
    Bytes f{0x86, 0xFC, sub, std::uint8_t(offset), std::uint8_t(offset >> 8)};
    f.insert(f.end(), image.begin() + offset, image.begin() + offset + 128);
    return sealed(f);
}

Bytes writeFlash(std::uint8_t sub, std::uint16_t count, std::uint16_t sum) {
    return sealed({0x08, 0xFC, sub, std::uint8_t(count), std::uint8_t(count >> 8),
                   std::uint8_t(sum), std::uint8_t(sum >> 8)});
}

// The loader picks its reading by file size: line ends between records change nothing.
std::string padTo(std::string text, std::size_t size) {
    text.resize(std::max(size, text.size()), '\n');
    return text;
}

// A small image as 32-byte data records from address 0, without address records.
std::string smallHex(const Bytes& image) {
    std::string text;
    for (std::size_t at = 0; at < image.size(); at += 32) {
        std::size_t n = std::min<std::size_t>(32, image.size() - at);
        text += test::hexData(static_cast<std::uint16_t>(at),
                              Bytes(image.begin() + at, image.begin() + at + n));
    }
    return text + test::hexEnd();
}

class PlanCommand : public ::testing::Test {
  protected:
    test::TempDir dir;
    fs::path framesPath() const { return dir.path() / "frames.bin"; }
    test::ToolRun plan(const std::string& name, const std::string& content,
                       std::vector<std::string> extra = {}) {
        auto file = dir.write(name, content);
        std::vector<std::string> args{"plan", file.string(), "--json", "--frames",
                                      framesPath().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return runFlash(dir, args);
    }
};

TEST_F(PlanCommand, MainFirmwareFramesAreTheBlocksInOrder) {
    Bytes a = ramp(16, 1), b = ramp(16, 0x41), c = ramp(8, 0x81);
    std::string hex = test::hexExtendedLinear(0x0060) + test::hexData(0x1000, a) +
                      test::hexData(0x1020, b) + test::hexExtendedLinear(0x0061) +
                      test::hexData(0x0000, c) + test::hexStartSegment(0x60) + test::hexEnd();
    test::ToolRun run = plan("FW_V100.hex", padTo(hex, 60000));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Bytes first = a;
    first.insert(first.end(), 16, 0xFF);
    append(first, b);
    Bytes expected = firmwareFrame(0x0060, 0x1000, first);
    append(expected, firmwareFrame(0x0061, 0x0000, c));
    EXPECT_EQ(slurpBytes(framesPath()), expected);
    json report = json::parse(run.out);
    EXPECT_EQ(report["image"]["kind"], "MainFirmwareA");
    EXPECT_EQ(report["lastOutcome"], 3);
    ASSERT_EQ(report["blocks"].size(), 2u);
    EXPECT_EQ(report["blocks"][0]["length"], 48);
    EXPECT_EQ(report["blocks"][1]["upper"], 0x61);
    EXPECT_EQ(report["blocks"][0]["crc"], blockCrc16(first));
}

// Files the loader accepts but the update's own reader refuses: nothing may be sent.
TEST_F(PlanCommand, MainFirmwareTheUpdateRefusesWritesNothing) {
    std::string start = test::hexExtendedLinear(0x0060);
    struct Case {
        std::string hex;
        int lastOutcome;
        const char* reason;
    } cases[] = {
        {start + test::hexData(0x0000, ramp(16)) + test::hexStartSegment(0x60), 0,
         "end-of-file record"},
        {start + test::hexStartSegment(0x60) + test::hexEnd(), 2, "no data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        test::ToolRun run = plan("FW_V100.hex", padTo(c.hex, 60000));
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_EQ(json::parse(run.out)["lastOutcome"], c.lastOutcome);
        EXPECT_FALSE(fs::exists(framesPath()));
    }
}

TEST_F(PlanCommand, FileTheLoaderRefusesGivesItsReason) {
    test::ToolRun run =
        plan("broken.hex", test::hexRecord({0, 0, ramp(16), true}) + test::hexEnd());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("checksum"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(framesPath()));
}

// A sub-micro image with the TQR signature at 0x0100, 330 bytes long.
Bytes subMicroImage() {
    Bytes image = ramp(330);
    image[0xFF] = 0x23;
    Bytes pattern(15, 0xFF);
    pattern[1] = 0x00;
    std::copy(pattern.begin(), pattern.end(), image.begin() + 0x100);
    image[0x10F] = 0x2D;
    for (std::size_t i = 0; i < 4; ++i) image[0x110 + i] = i == 1 ? 0x18 : 0x00;
    image[0x13D] = 0xA5;
    return image;
}

// An MCU-board image above 0x2000 bytes holding its version text.
Bytes mcuImage() {
    Bytes image = ramp(0x2010);
    std::string text = "Firmware Version";
    std::copy(text.begin(), text.end(), image.begin() + 0x100);
    image[0x110] = 0x05;
    return image;
}

TEST_F(PlanCommand, SubMicroFramesAreWholeBlocksThenWriteFlash) {
    struct Case {
        Bytes image;
        const char* kind;
        std::uint8_t writeSub;
        std::size_t count;
    } cases[] = {{subMicroImage(), "SubMicroTqr", 0x01, 384},
                 {mcuImage(), "McuBoard", 0x04, 0x2080}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        test::ToolRun run = plan("SUB.hex", smallHex(c.image));
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(json::parse(run.out)["image"]["kind"], c.kind);
        Bytes sent = c.image;
        sent.resize(c.count, 0xFF);  // the filler after the data is sent and summed
        Bytes expected;
        for (std::size_t offset = 0; offset < c.count; offset += 128)
            append(expected, blockDownload(0x02, static_cast<std::uint16_t>(offset), sent));
        auto sum = static_cast<std::uint16_t>(std::accumulate(sent.begin(), sent.end(), 0u));
        append(expected, writeFlash(c.writeSub, static_cast<std::uint16_t>(c.count), sum));
        EXPECT_EQ(slurpBytes(framesPath()), expected);
    }
}

std::string edidFile(const Bytes& edid) {
    return test::edidText(edid) + std::string(12000 - 768, ' ');
}

TEST_F(PlanCommand, EdidFramesCarryTheStampedBlocks) {
    struct Case {
        bool digital;
        bool extension;
        std::uint8_t sub;
    } cases[] = {{false, true, 0x10}, {true, false, 0x11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        Bytes edid = test::makeEdid(c.digital, "ABC", "SN1", c.extension);
        test::ToolRun run =
            plan("PANEL.ddc", edidFile(edid),
                 {"--year-index", "3", "--week", "45", "--serial", "ABCDEFGHIJKLMNOPQRST"});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        Bytes stamped = edid;
        stamped[16] = 45;
        stamped[17] = 23;
        std::string serial = "ABCDEFGHIJKLM";
        std::copy(serial.begin(), serial.end(), stamped.begin() + 77);
        stamped[127] = zeroSum(std::span<const std::uint8_t>(stamped).first(127));
        Bytes expected = blockDownload(c.sub, 0, stamped);
        if (c.extension) append(expected, blockDownload(c.sub, 128, stamped));
        EXPECT_EQ(slurpBytes(framesPath()), expected);
        EXPECT_EQ(json::parse(run.out)["size"], c.extension ? 256 : 128);
    }
}

TEST_F(PlanCommand, EdidDefaultsAreTodayAndTheDumpsOwnSerial) {
    Bytes edid = test::makeEdid(false, "ABC", "SN1", false);
    test::ToolRun run = plan("PANEL.ddc", edidFile(edid));
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    json report = json::parse(run.out);

    using namespace std::chrono;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year_month_day today{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
    sys_days newYear{today.year() / January / 1};
    int dayOfYear = static_cast<int>((sys_days{today} - newYear).count()) + 1;
    int offset = 6 + static_cast<int>(weekday{newYear}.c_encoding());
    EXPECT_EQ(report["edid"]["yearIndex"], static_cast<int>(today.year()) - 2010);
    EXPECT_EQ(report["edid"]["week"], (dayOfYear + offset) / 7);

    Bytes sent = slurpBytes(framesPath());
    ASSERT_EQ(sent.size(), 134u);
    EXPECT_EQ(Bytes(sent.begin() + 5 + 77, sent.begin() + 5 + 90),
              Bytes(edid.begin() + 77, edid.begin() + 90))
        << "the serial found in the dump goes out unchanged";
}

// A serial is one byte per character, as the wizard's SN box writes it: the dump's bytes
// above 0x7F read as their Latin-1 characters, and --serial typed in UTF-8 goes out one
// byte per character; a character that has no single byte is refused.
TEST_F(PlanCommand, SerialIsOneBytePerCharacter) {
    Bytes edid = test::makeEdid(false, "ABC", "SN\xE9\xFC", false);
    test::ToolRun own = plan("PANEL.ddc", edidFile(edid));
    ASSERT_EQ(own.exitStatus, 0) << own.err;
    EXPECT_EQ(json::parse(own.out)["edid"]["serial"], "SN\u00E9\u00FC\n        ");
    const Bytes unchanged = slurpBytes(framesPath());
    EXPECT_EQ(Bytes(unchanged.begin() + 5 + 77, unchanged.begin() + 5 + 81),
              (Bytes{'S', 'N', 0xE9, 0xFC}));

    test::ToolRun typed = plan("PANEL.ddc", edidFile(edid), {"--serial", "Z\u00E9-\u00FC"});
    ASSERT_EQ(typed.exitStatus, 0) << typed.err;
    const Bytes sent = slurpBytes(framesPath());
    EXPECT_EQ(Bytes(sent.begin() + 5 + 77, sent.begin() + 5 + 82),
              (Bytes{'Z', 0xE9, '-', 0xFC, ' '}));

    test::ToolRun refused = plan("PANEL.ddc", edidFile(edid), {"--serial", "\u20AC1"});
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_NE(refused.err.find("no single byte"), std::string::npos) << refused.err;
}

// The data-phase frames an update wrote, from its trace: firmware blocks, block downloads
// and the write-flash frame, in order.
Bytes dataPhaseWrites(const std::string& trace) {
    Bytes all;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string stamp, port, kind, word;
        words >> stamp >> port >> kind;
        if (kind != "write") continue;
        Bytes frame;
        while (words >> word && word.size() == 2)
            frame.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        const bool firmwareBlock = frame.size() > 15 && frame[0] == 0x03 && frame[1] == 0x10;
        const bool blockDownload = frame.size() == 134 && frame[0] == 0x86 && frame[1] == 0xFC;
        const bool writeFlash = frame.size() == 8 && frame[0] == 0x08 && frame[1] == 0xFC;
        if (firmwareBlock || blockDownload || writeFlash) append(all, frame);
    }
    return all;
}

std::string mainFirmwareHex(std::uint8_t startSegment) {
    return padTo(test::hexImage(0x00600000, ramp(9000, startSegment)) +
                     test::hexStartSegment(startSegment) + test::hexEnd(),
                 60000);
}

struct KindCase {
    const char* name;
    std::string file;
    std::vector<std::string> stamp;  // EDID options; none: the defaults
};

class PlanAgainstUpdate : public ::testing::TestWithParam<KindCase> {};

// plan --frames and a real update of the same file send the same bytes, frame for frame;
// with no EDID options both stamp the date the wizard proposes for today.
TEST_P(PlanAgainstUpdate, FramesAreWhatTheUpdateSends) {
    const KindCase& c = GetParam();
    test::TempDir dir;
    const auto file = dir.write("image.bin", c.file);
    const auto frames = dir.path() / "frames.bin";
    std::vector<std::string> planArgs{"plan", file.string(), "--frames", frames.string()};
    planArgs.insert(planArgs.end(), c.stamp.begin(), c.stamp.end());
    test::ToolRun planned = runFlash(dir, planArgs);
    ASSERT_EQ(planned.exitStatus, 0) << planned.err;

    test::SimProcess sim(
        {"--scenario",
         test::SimProcess::writeScenario(dir, {{"start", "on"}, {"eraseMs", 500}}).string(),
         "--time-scale", "0.05"});
    ASSERT_TRUE(sim.started()) << sim.startError();
    const auto trace = dir.path() / "trace.txt";
    std::vector<std::string> updateArgs{"update",         file.string(),  "--port",
                                        sim.portPath(),   "--time-scale", "0.05",
                                        "--ignore-model", "--trace",      trace.string()};
    updateArgs.insert(updateArgs.end(), c.stamp.begin(), c.stamp.end());
    test::ToolRun updated = runFlash(dir, updateArgs);
    ASSERT_EQ(updated.exitStatus, 0) << updated.err;

    const Bytes sent = dataPhaseWrites(slurp(trace));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent, slurpBytes(frames));
    if (std::string(c.name).find("Edid") != std::string::npos && c.stamp.empty()) {
        const EdidStamp today = defaultEdidDate(localToday());
        EXPECT_EQ(sent[5 + 16], today.week);
        EXPECT_EQ(sent[5 + 17], today.yearIndex + 20);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PlanAgainstUpdate,
    ::testing::Values(
        KindCase{"MainFirmwareA", mainFirmwareHex(0x60), {}},
        KindCase{"MainFirmwareB", mainFirmwareHex(0x80), {}},
        KindCase{"SubMicroTqr", smallHex(subMicroImage()), {}},
        KindCase{"McuBoard", smallHex(mcuImage()), {}},
        KindCase{"VgaEdidWithDefaults", edidFile(test::makeEdid(false, "ABC", "SN1", false)), {}},
        KindCase{"DviEdidStamped",
                 edidFile(test::makeEdid(true, "ABC", "SN1", true)),
                 {"--year-index", "6", "--week", "54", "--serial", "ABCDEFGHIJKLMNOPQRST"}}),
    [](const auto& info) { return std::string(info.param.name); });

// plan and update take the same EDID ranges: weeks 1 to 54, year indexes the EDID byte holds.
TEST(EdidStampOptions, PlanAndUpdateRefuseTheSameValues) {
    test::TempDir dir;
    const auto file = dir.write("PANEL.ddc", edidFile(test::makeEdid(false, "ABC", "SN1", false)));
    const std::vector<std::string> refused[] = {
        {"--week", "0"}, {"--week", "55"}, {"--year-index", "-1"}, {"--year-index", "236"}};
    for (const auto& option : refused) {
        for (const char* command : {"plan", "update"}) {
            SCOPED_TRACE(std::string(command) + " " + option[0] + " " + option[1]);
            test::ToolRun run =
                runFlash(dir, {command, file.string(), option[0], option[1], "--port",
                               "/nonexistent/tty", "--time-scale", "0.05"});
            EXPECT_EQ(run.exitStatus, 2) << run.err;
        }
    }
    test::ToolRun highest =
        runFlash(dir, {"plan", file.string(), "--year-index", "235", "--week", "54", "--json"});
    ASSERT_EQ(highest.exitStatus, 0) << highest.err;
    EXPECT_EQ(json::parse(highest.out)["edid"]["yearIndex"], 235);
}

}  // namespace
}  // namespace tarvel
#endif
