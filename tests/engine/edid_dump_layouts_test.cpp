// The update's EDID reading on dumps as real tools write them. Every run of exactly two
// hexadecimal digits is a byte, so some layouts add bytes of their own: these cases pin
// what the display's reading rules make of each.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "link/edid_programming.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Loaded {
    std::size_t size = 0;
    std::array<std::uint8_t, kEdidBufferSize> buffer{};
};

Loaded load(const std::string& text) {
    auto file =
        ByteReader::fromBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    Loaded l;
    l.buffer.fill(0xFF);
    l.size = LoadEdidImage(*file, l.buffer);
    return l;
}

// 16 bytes a line, each line given its own lead and each byte its own format.
std::string dump(const Bytes& edid, const char* byteFormat, const char* lineLeadFormat = "") {
    std::string out;
    char text[16];
    for (std::size_t i = 0; i < edid.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(text, sizeof text, lineLeadFormat, static_cast<unsigned>(i));
            out += text;
        }
        std::snprintf(text, sizeof text, byteFormat, edid[i]);
        out += text;
        if (i % 16 == 15) out += "\n";
    }
    return out;
}

const Bytes& oneBlockEdid() {
    static const Bytes e = test::makeEdid(true, "PANEL", "SN1", false);
    return e;
}

Bytes bytesOf(const Loaded& l) {
    return Bytes(l.buffer.begin(), l.buffer.end());
}

TEST(RealWorldEdidDump, CommaSeparatedCArrayReadsUnchanged) {
    // "0x00, 0xFF, ...": the lone 0 before each x is a one-digit run and gives nothing.
    const std::string text =
        "static const unsigned char edid[256] = {\n" + dump(oneBlockEdid(), "0x%02X, ") + "};\n";
    Loaded l = load(text);
    EXPECT_EQ(l.size, 128u);
    EXPECT_EQ(bytesOf(l), oneBlockEdid());
}

TEST(RealWorldEdidDump, FourDigitLineOffsetsAreIgnored) {
    Loaded l = load(dump(oneBlockEdid(), "%02X ", "%04X | "));
    EXPECT_EQ(l.size, 128u);
    EXPECT_EQ(bytesOf(l), oneBlockEdid());
}

// "00: 00 FF FF ...": each two-digit offset is a byte too. The header is found one byte in
// and each later line's offset lands inside the data, 17 bytes apart.
TEST(RealWorldEdidDump, TwoDigitLineOffsetsBecomeBytesOfTheEdid) {
    const Bytes& e = oneBlockEdid();
    Loaded l = load(dump(e, "%02X ", "%02X: "));
    ASSERT_NE(l.size, 0u);
    EXPECT_EQ(Bytes(l.buffer.begin(), l.buffer.begin() + 16), Bytes(e.begin(), e.begin() + 16));
    EXPECT_EQ(l.buffer[16], 0x10);
    EXPECT_EQ(Bytes(l.buffer.begin() + 17, l.buffer.begin() + 33),
              Bytes(e.begin() + 16, e.begin() + 32));
    EXPECT_EQ(l.buffer[33], 0x20);
    // 256 tokens are 15 lines of 17 and the sixteenth line's offset.
    EXPECT_EQ(l.buffer[253], e[239]);
    EXPECT_EQ(l.buffer[254], 0xF0);
    EXPECT_EQ(l.buffer[255], 0xFF) << "the position the move left empty keeps its filler";
}

// "# EDID of DELL U2410": the ED of EDID and the DE of DELL are two-digit runs (lower-case f
// is no digit, 2410 is a four-digit run); the header search skips those two bytes, and the
// last two data bytes fall beyond the 256 read.
TEST(RealWorldEdidDump, HeaderCommentLineAddsItsTwoDigitRuns) {
    const Bytes e = test::makeEdid(false, "PANEL", "SN1", true);
    Loaded l = load("# EDID of DELL U2410\n" + dump(e, "%02X "));
    EXPECT_EQ(l.size, 256u);
    EXPECT_EQ(Bytes(l.buffer.begin(), l.buffer.begin() + 254), Bytes(e.begin(), e.begin() + 254));
    EXPECT_EQ(Bytes(l.buffer.begin() + 254, l.buffer.end()), Bytes(2, 0xFF));
}

TEST(RealWorldEdidDump, DumpOfTheFirstBlockOnlyIsUnusable) {
    const Bytes& e = oneBlockEdid();
    EXPECT_EQ(load(dump(Bytes(e.begin(), e.begin() + 128), "%02X ")).size, 0u);
}

}  // namespace
}  // namespace tarvel
