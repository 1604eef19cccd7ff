#include "link/edid_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Buffer = std::array<std::uint8_t, kEdidBufferSize>;

const Bytes& edid128() {
    static const Bytes e = test::makeEdid(false, "ABC", "SN1", false);
    return e;
}
const Bytes& edid256() {
    static const Bytes e = test::makeEdid(true, "ABC", "SN1", true);
    return e;
}

struct Loaded {
    std::size_t size;
    Buffer buffer;
};

Loaded load(const std::string& text) {
    auto file =
        ByteReader::fromBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    Loaded l{};
    l.buffer.fill(0xFF);
    l.size = LoadEdidImage(*file, l.buffer);
    return l;
}

Bytes asBytes(const Buffer& b) {
    return Bytes(b.begin(), b.end());
}

// The dump of the bytes with one token of its first line written differently.
std::string dumpWithToken(const Bytes& bytes, std::size_t index, const std::string& token) {
    std::string text = test::edidText(bytes);
    text.replace(index * 3, 2, token);
    return text;
}

struct DumpCase {
    const char* name;
    std::string text;
    std::size_t size;  // 0: unusable
    Bytes expected;    // the aligned buffer when usable
};

std::vector<DumpCase> dumpCases() {
    std::string dump = test::edidText(edid128());
    Bytes shifted(edid256().begin(), edid256().end() - 8);
    shifted.insert(shifted.end(), 8, 0xFF);
    std::string lower = dump;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    Bytes noHeader = edid128();
    noHeader[3] = 0x12;
    return {
        {"OneBlockDump", dump, 128, edid128()},
        {"TwoBlockDump", test::edidText(edid256()), 256, edid256()},
        {"WithoutFinalLineEndLosesLastByte", dump.substr(0, dump.size() - 2), 0, {}},
        {"HexPrefixStillGivesTheByte", dumpWithToken(edid128(), 9, "0x" + dump.substr(27, 2)), 128,
         edid128()},
        {"ThreeDigitRunGivesNothing", "1FF " + dump, 128, edid128()},
        {"OneDigitRunGivesNothing", "7\n" + dump, 128, edid128()},
        {"LowerCaseDigitsAreLost", lower, 0, {}},
        {"HeaderAtByteEightMovesDataToStart",
         "01 02 03 04 05 06 07 08\r\n" + test::edidText(edid256()), 256, shifted},
        {"NoHeaderIsUnusable", test::edidText(noHeader), 0, {}},
        {"RunLongerThan128ContinuesAt129th",
         dumpWithToken(edid128(), 0, std::string(128, 'F') + "00"), 128, edid128()},
        {"RunOf129LeavesOneDigitRun",
         dumpWithToken(edid128(), 0, std::string(127, 'F') + "00"),
         0,
         {}},
        {"TokensBeyond256AreNotRead", dump + "ZZ 12 34 56\r\n", 128, edid128()},
    };
}

class EdidDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(EdidDump, LoadsAsExpected) {
    const DumpCase& c = GetParam();
    Loaded l = load(c.text);
    EXPECT_EQ(l.size, c.size);
    if (c.size != 0) {
        EXPECT_EQ(asBytes(l.buffer), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EdidDump, ::testing::ValuesIn(dumpCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EdidImage, ExtensionCountAfterMoveDecidesSize) {
    // The header at 8: byte 126 of the aligned buffer is the file's byte 134.
    Bytes e = edid128();
    e[126] = 2;
    Loaded l = load("01 02 03 04 05 06 07 08\r\n" + test::edidText(e));
    EXPECT_EQ(l.size, 256u);
}

std::uint8_t sum128(const Buffer& b) {
    return static_cast<std::uint8_t>(std::accumulate(b.begin(), b.begin() + 128, 0u));
}

TEST(EdidStamp, WritesYearWeekSerialAndChecksum) {
    Buffer b;
    std::copy(edid256().begin(), edid256().end(), b.begin());
    StampEdid(b, 3, 45, "ABC123");
    EXPECT_EQ(b[17], 23);
    EXPECT_EQ(b[16], 45);
    EXPECT_EQ(std::string(b.begin() + 77, b.begin() + 90), "ABC123       ");
    EXPECT_EQ(sum128(b), 0);
    Buffer untouched;
    std::copy(edid256().begin(), edid256().end(), untouched.begin());
    for (std::size_t i : {16, 17, 127}) untouched[i] = b[i];
    std::copy(b.begin() + 77, b.begin() + 90, untouched.begin() + 77);
    EXPECT_EQ(b, untouched) << "only week, year, serial and the first block's sum change";
}

TEST(EdidStamp, SerialIsPaddedWithSpacesOrCutToThirteen) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "             "},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLM"},
        {"ABCDEFGHIJKLM", "ABCDEFGHIJKLM"},
    };
    for (const auto& [serial, field] : cases) {
        Buffer b;
        b.fill(0x00);
        StampEdid(b, 0, 1, serial);
        EXPECT_EQ(std::string(b.begin() + 77, b.begin() + 90), field) << serial;
        EXPECT_EQ(b[90], 0x00) << "nothing is written past the text field";
        EXPECT_EQ(sum128(b), 0);
    }
}

}  // namespace
}  // namespace tarvel
