// Image files laid out the way common tools and editors write them, against what the
// image reader's rules give for each: line-end styles, byte-order marks, comments, record
// sizes, and EDID dumps with offsets, C arrays and header lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Inserts text right after the first line.
std::string afterFirstLine(std::string file, const std::string& text) {
    return file.insert(file.find('\n') + 1, text);
}

// A main firmware image large enough by itself (no padding after its end record), with
// the lower version signature.
std::string largeImage() {
    MainFirmwareSpec spec;
    spec.lowerSignature = true;
    spec.extra = hexImage(0x620000, Bytes(22000, 0x5A));
    return mainFirmwareHex(spec);
}

struct Expected {
    ImageKind kind;
    const char* model;
    const char* version;
};

struct LineVariant {
    const char* name;
    std::function<std::string(const std::string&)> apply;
};

TEST(FileLayouts, HexFilesLoadWhateverTheirLineEndsAndTheTextBetweenRecords) {
    const std::vector<LineVariant> variants = {
        {"as written", [](const std::string& t) { return t; }},
        {"LF line ends", [](const std::string& t) { return replaceAll(t, "\r\n", "\n"); }},
        {"CR line ends", [](const std::string& t) { return replaceAll(t, "\r\n", "\r"); }},
        {"blank lines after the end", [](const std::string& t) { return t + "\r\n\r\n\n"; }},
        {"no line end after the last record",
         [](const std::string& t) { return t.substr(0, t.size() - 2); }},
        {"UTF-8 byte-order mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
        {"Windows-1252 comments",
         [](const std::string& t) {
             return "; Ger\xE4t \x96 Stand \x80 2010\r\n" +
                    afterFirstLine(t, "// f\xFCr \xA9 \x93Serie\x94\r\n");
         }},
        {"start linear address record",
         [](const std::string& t) {
             return replaceAll(t, hexEnd(), hexRecord({5, 0, {0x00, 0x60, 0x00, 0x00}}) + hexEnd());
         }},
        {"DOS end-of-file mark", [](const std::string& t) { return t + "\x1A"; }},
    };
    const std::pair<std::string, Expected> bases[] = {
        {subMicroHex(0xA5, 0x23), {SubMicroTqr, "TQR Series", "V0.23"}},
        {mcuHex(0x05), {McuBoard, "TQM Series", "V0.05"}},
        {largeImage(), {MainFirmwareA, "MODEL-7", "V1.05a"}},
    };
    for (const auto& [base, expected] : bases) {
        ASSERT_TRUE(base.ends_with(hexEnd()));
        for (const auto& v : variants) {
            Loaded l = loadContent(v.apply(base), "M_V999.hex");
            ASSERT_TRUE(l.outcome.ok) << v.name << ": " << l.outcome.error;
            EXPECT_EQ(l.image.kind, expected.kind) << v.name;
            EXPECT_EQ(l.image.modelName, expected.model) << v.name;
            EXPECT_EQ(l.image.version, expected.version) << v.name;
        }
    }
}

// Characters between records are skipped only up to the next colon: a comment holding
// one (a time of day, a drive letter) starts a record there, and the load fails.
TEST(FileLayouts, CommentWithAColonFailsAtItsLine) {
    Loaded l = loadContent(afterFirstLine(subMicroHex(0xA5, 0x23), "; built 12:30\r\n"));
    EXPECT_FALSE(l.outcome.ok);
    EXPECT_EQ(l.image.kind, MainFirmwareA);
    // "30" is read as a count of 48 bytes, and the line end behind it is no digit.
    EXPECT_EQ(l.outcome.error,
              "line 2: record holds a character that is not an upper-case hexadecimal digit");
}

// Tools that write 32 data bytes a record: small images load alike; in a main firmware
// image neither the embedded EDID nor the signature sits in a 16-byte record, so the
// model name is empty and the version comes from the file name.
TEST(FileLayouts, ThirtyTwoByteRecords) {
    Loaded small = loadContent(smallHexData(0, mcuMemory(0x05), 32) + hexEnd());
    ASSERT_TRUE(small.outcome.ok) << small.outcome.error;
    EXPECT_EQ(small.image.kind, McuBoard);
    EXPECT_EQ(small.image.version, "V0.05");

    Bytes payload(16, 0x33);
    Bytes edid = makeEdid(true, "MODEL-7", "SN1");
    payload.insert(payload.end(), edid.begin(), edid.end());
    Bytes signature = signatureRecord("June 18, 2007 6:");
    payload.insert(payload.end(), signature.begin(), signature.end());
    Bytes version(16, 0x00);
    version[12] = 1, version[13] = 5, version[14] = 'a';
    payload.insert(payload.end(), version.begin(), version.end());
    payload.resize(payload.size() + 30000, 0x5A);
    const std::pair<std::size_t, Expected> cases[] = {
        {16, {MainFirmwareA, "MODEL-7", "V1.05a"}},
        {32, {MainFirmwareA, "", "V2.00"}},
    };
    for (const auto& [size, expected] : cases) {
        std::string file = hexImage(0x600000, payload, size) + hexStartSegment(0x60) + hexEnd();
        Loaded l = loadContent(padTo(file, 60000), "MX_V200.hex");
        ASSERT_TRUE(l.outcome.ok) << size << ": " << l.outcome.error;
        EXPECT_EQ(l.image.modelName, expected.model) << size;
        EXPECT_EQ(l.image.version, expected.version) << size;
    }
}

// Rows of 16 tokens, each token written with format, each row led by prefix(row).
std::string dumpRows(const Bytes& bytes, const char* format = "%02X ",
                     const std::function<std::string(std::size_t)>& prefix = {},
                     const char* lineEnd = "\r\n") {
    std::string out;
    char token[16];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0 && prefix) out += prefix(i);
        std::snprintf(token, sizeof token, format, bytes[i]);
        out += token;
        if (i % 16 == 15) out += lineEnd;
    }
    return out;
}

std::string offsetColumn(const char* format, std::size_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(offset));
    return text;
}

// Three blocks: the base block counts two extensions, each with its own sum.
Bytes threeBlockEdid() {
    Bytes e = makeEdid(false, "REALMON", "SN77");
    e[126] = 2;
    e[127] = 0;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += e[i];
    e[127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    Bytes third(128, 0x00);
    third[0] = 0xF0, third[127] = 0x10;
    e.insert(e.end(), third.begin(), third.end());
    return e;
}

struct DumpCase {
    const char* name;
    std::string text;
    const char* error;         // in the EDID size range; empty: it loads as VgaEdid
    const char* naturalError;  // at its own size, read as a small file
};

// What the dump loads as once in the EDID text size range, and the small-file failure
// it meets at its own size, which is far below that range.
TEST(FileLayouts, EdidDumpsAsMonitorToolsWriteThem) {
    const Bytes e = makeEdid(false, "REALMON", "SN77");
    const Bytes base = makeEdid(false, "REALMON", "SN77", false);  // no extension
    const char* noRecord = "no record other than an end-of-file record in the file";
    const std::vector<DumpCase> cases = {
        {"rows of spaced tokens", dumpRows(e), "", noRecord},
        {"comma-separated", dumpRows(e, "%02X,"), "", noRecord},
        {"LF line ends after a byte-order mark", "\xEF\xBB\xBF" + dumpRows(e, "%02X ", {}, "\n"),
         "", noRecord},
        {"C array, upper-case digits",
         "static const unsigned char edid[256] = {\r\n" + dumpRows(e, "0x%02X, ") + "};\r\n", "",
         noRecord},
        {"C array, lower-case digits",
         "static const unsigned char edid[256] = {\r\n" + dumpRows(e, "0x%02x, ") + "};\r\n",
         "two-digit byte tokens, 256 needed", noRecord},
        {"comment line in lower case", "# monitor dump\r\n" + dumpRows(e), "", noRecord},
        // "ED" and "EA" of the comment are bytes: the dump's last two are never read.
        {"comment line naming the EDID, with extension", "EDID of REALMON\r\n" + dumpRows(e),
         "EDID extension block checksum does not sum to 0", noRecord},
        {"comment line naming the EDID, base block only", "EDID of REALMON\r\n" + dumpRows(base),
         "", noRecord},
        // Two-digit offsets are bytes: they land inside the block.
        {"offset column 00:",
         dumpRows(e, "%02X ", [](std::size_t i) { return offsetColumn("%02X: ", i); }),
         "EDID block 0 checksum does not sum to 0",
         "line 1: record byte count is not two upper-case hexadecimal digits"},
        {"offset column 0000 |",
         dumpRows(e, "%02X ", [](std::size_t i) { return offsetColumn("%04X | ", i); }), "",
         noRecord},
        {"128-byte dump", dumpRows(Bytes(e.begin(), e.begin() + 128)),
         "EDID dump holds 128 two-digit byte tokens, 256 needed", noRecord},
        {"384-byte dump", dumpRows(threeBlockEdid()), "", noRecord},
    };
    for (const auto& c : cases) {
        FirmwareImage before;
        before.kind = DviEdid;
        Loaded l = loadContent(padTo(c.text, 12000), "dump.txt", before);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(l.outcome.ok) << c.name << ": " << l.outcome.error;
            EXPECT_EQ(l.image.kind, VgaEdid) << c.name;
            EXPECT_EQ(l.image.modelName, "REALMON") << c.name;
            EXPECT_EQ(l.outcome.serialSuggestion, "SN77\n        ") << c.name;
        } else {
            EXPECT_FALSE(l.outcome.ok) << c.name;
            EXPECT_EQ(l.image.kind, MainFirmwareA) << c.name;
            EXPECT_NE(l.outcome.error.find(c.error), std::string::npos)
                << c.name << ": " << l.outcome.error;
        }
        ASSERT_LT(c.text.size(), 10001u) << c.name;
        Loaded natural = loadContent(c.text, "dump.txt", before);
        EXPECT_FALSE(natural.outcome.ok) << c.name;
        EXPECT_EQ(natural.outcome.error, c.naturalError) << c.name;
        EXPECT_EQ(natural.image.kind, MainFirmwareA) << c.name;
    }
}

}  // namespace
}  // namespace tarvel::test
