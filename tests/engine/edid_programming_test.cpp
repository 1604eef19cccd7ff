#include "link/edid_programming.h"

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
    stampEdid(b, {3, 45, "ABC123"});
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
        stampEdid(b, {0, 1, serial});
        EXPECT_EQ(std::string(b.begin() + 77, b.begin() + 90), field) << serial;
        EXPECT_EQ(b[90], 0x00) << "nothing is written past the text field";
        EXPECT_EQ(sum128(b), 0);
    }
}

// The proposed manufacture date: weeks from Sunday, week 1 holding 1 January.
struct DateCase {
    const char* name;
    CalendarDate date;
    int yearIndex;
    int week;
};

class ProposedEdidDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(ProposedEdidDate, GivesYearIndexAndWeek) {
    const EdidStamp stamp = defaultEdidDate(GetParam().date);
    EXPECT_EQ(int{stamp.yearIndex}, GetParam().yearIndex);
    EXPECT_EQ(int{stamp.week}, GetParam().week);
    EXPECT_TRUE(stamp.serialText.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Days, ProposedEdidDate,
    ::testing::Values(
        // Before 2010 the year counts as 2010 (index 0, offset 11); day of year is its own.
        DateCase{"Year2009CountsAs2010", {2009, 1, 1}, 0, 1},
        DateCase{"Year2009LateDecember", {2009, 12, 31}, 0, 53},
        DateCase{"NewYear2013Tuesday", {2013, 1, 1}, 3, 1},
        DateCase{"Saturday5January2013", {2013, 1, 5}, 3, 1},
        DateCase{"Sunday6January2013", {2013, 1, 6}, 3, 2},
        DateCase{"NewYear2017Sunday", {2017, 1, 1}, 7, 1},
        DateCase{"Saturday7January2017", {2017, 1, 7}, 7, 1},
        DateCase{"Sunday8January2017", {2017, 1, 8}, 7, 2},
        // From 2020 on the weekday of each year's own 1 January counts, not a fixed 7.
        DateCase{"Sunday6December2026", {2026, 12, 6}, 16, 50},
        DateCase{"Saturday5December2026", {2026, 12, 5}, 16, 49},
        DateCase{"NewYear2026Thursday", {2026, 1, 1}, 16, 1},
        DateCase{"Sunday4January2026", {2026, 1, 4}, 16, 2},
        DateCase{"LeapDay2024", {2024, 2, 29}, 14, 9},
        DateCase{"LastDayOfLeapYear2024", {2024, 12, 31}, 14, 53}),
    [](const auto& info) { return std::string(info.param.name); });

// The listed offsets of 2010 .. 2019 are 6 + the weekday of their 1 January.
TEST(ProposedEdidDate, OffsetsMatchTheDecadeTable) {
    const int table[] = {11, 12, 6, 8, 9, 10, 11, 6, 7, 8};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(6 + weekdayOfNewYear(2010 + i), table[i]) << 2010 + i;
}

TEST(ProposedEdidDate, YearIndexKeepsEightBits) {
    EXPECT_EQ(int{defaultEdidDate(CalendarDate{2010 + 300, 1, 1}).yearIndex}, 300 % 256);
}

// Every day of the week list's years gives a week inside the range a technician may choose.
TEST(ProposedEdidDate, WeeksStayInsideTheChoosableRange) {
    for (int year : {2009, 2010, 2016, 2017, 2022, 2028}) {
        for (unsigned month = 1; month <= 12; ++month) {
            for (unsigned day = 1; day <= 28; ++day) {
                const int week = defaultEdidDate(CalendarDate{year, month, day}).week;
                EXPECT_GE(week, kEdidWeekMin);
                EXPECT_LE(week, kEdidWeekMax);
            }
        }
        const int last = defaultEdidDate(CalendarDate{year, 12, 31}).week;
        EXPECT_LE(last, kEdidWeekMax) << year;
    }
}

}  // namespace
}  // namespace tarvel
