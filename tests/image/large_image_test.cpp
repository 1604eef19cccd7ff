#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

TEST(LargeImage, StartSegmentValueDecidesTheKind) {
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {
        {0x60, MainFirmwareA}, {0xA0, MainFirmwareB}, {0x80, MainFirmwareB}};
    for (auto [value, kind] : cases) {
        MainFirmwareSpec spec;
        spec.startSegment = value;
        Loaded l = loadContent(mainFirmwareHex(spec));
        ASSERT_TRUE(l.outcome.ok) << int{value} << ": " << l.outcome.error;
        EXPECT_EQ(l.image.kind, kind) << int{value};
        EXPECT_EQ(l.image.modelName, "MODEL-7");
        EXPECT_FALSE(l.outcome.hasSerialSuggestion);
    }
}

TEST(LargeImage, LaterStartSegmentOverridesAndEndRecordDoesNotStopTheReading) {
    MainFirmwareSpec spec;
    spec.startSegment = 0x60;
    std::string file = mainFirmwareHex(spec) + hexStartSegment(0xA0);
    Loaded l = loadContent(file);
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.kind, MainFirmwareB);

    spec.withStartSegment = false;
    l = loadContent(mainFirmwareHex(spec) + hexStartSegment(0x80));
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.kind, MainFirmwareB);
}

// Where the first record's EDID header may start, and where the name then lies.
TEST(LargeImage, EmbeddedEdidGivesTheModelName) {
    struct Case {
        std::size_t offset;
        bool doubled;
        const char* model;
    };
    const Case cases[] = {{0, false, "MODEL-7"},
                          {8, false, "MODEL-7"},
                          {3, true, "MODEL-7"},
                          {9, false, ""}};  // a header from offset 9 on is not seen
    for (const auto& c : cases) {
        MainFirmwareSpec spec;
        spec.edidOffset = c.offset;
        spec.doubledHeader = c.doubled;
        Loaded l = loadContent(mainFirmwareHex(spec));
        ASSERT_TRUE(l.outcome.ok) << c.offset << ": " << l.outcome.error;
        EXPECT_EQ(l.image.modelName, c.model) << c.offset << (c.doubled ? " doubled" : "");
    }
    MainFirmwareSpec none;
    none.withEdid = false;
    EXPECT_EQ(loadContent(mainFirmwareHex(none)).image.modelName, "");
}

// An EDID cut short by the end of the file leaves too few bytes for the name.
TEST(LargeImage, TooFewCapturedBytesGiveNoModelName) {
    Bytes edid = makeEdid(true, "CUT", "1");
    edid.resize(112);
    std::string file = hexStartSegment(0x60) + hexImage(0x600000, edid);
    Loaded l = loadContent(padTo(file, 60000));
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.modelName, "");
}

struct VersionCase {
    const char* name;
    MainFirmwareSpec spec;
    std::string fileName;
    const char* version;
};

TEST(LargeImage, VersionFromSignatureElseFromFileName) {
    auto lower = [](std::uint8_t major, std::uint8_t minor, std::uint8_t suffix) {
        MainFirmwareSpec s;
        s.lowerSignature = true;
        s.lowerVersion = {major, minor, suffix};
        return s;
    };
    auto upper = [](std::string text) {
        MainFirmwareSpec s;
        s.upperVersionText = std::move(text);
        return s;
    };
    std::vector<VersionCase> cases = {
        {"lower, suffix a", lower(1, 5, 'a'), "X_V999.hex", "V1.05a"},
        {"lower, minor 12", lower(1, 12, 'a'), "X_V999.hex", "V1.12a"},
        {"lower, suffix 0 becomes a blank", lower(2, 3, 0x00), "X_V999.hex", "V2.03 "},
        {"upper text", upper("V3.10 beta"), "X_V999.hex", "V3.10 beta"},
        {"no signature", {}, "P_V105.hex", "V1.05"},
        {"no signature, other name", {}, "XY_V100.hex", "V1.00"},
        {"short text after _", {}, "A_V.hex", "V."},
        {"no _", {}, "PV105.hex", ""},
        {"no . after _", {}, "P.V_105", ""},
    };
    for (const auto& c : cases) {
        Loaded l = loadContent(mainFirmwareHex(c.spec), c.fileName);
        ASSERT_TRUE(l.outcome.ok) << c.name << ": " << l.outcome.error;
        EXPECT_EQ(l.image.version, c.version) << c.name;
    }
}

// The upper signature counts only above upper address 0x80, the lower only below it.
TEST(LargeImage, SignatureInTheWrongRegionIsNotSeen) {
    std::string file = hexImage(0x600000, signatureRecord("Jan 28, 2010 17:")) +
                       hexImage(0x610000, bytesOf("V9.99 wrong.....")) +
                       hexImage(0x800000, signatureRecord("June 18, 2007 6:")) +
                       hexImage(0x800010, Bytes(16, 0x09)) + hexStartSegment(0x60);
    Loaded l = loadContent(padTo(file, 60000), "Q_V201.hex");
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.version, "V2.01");
}

struct LargeFailure {
    const char* name;
    std::string file;
    std::uint8_t kindAfter;
    std::string error;  // the reason; "line N: " is checked where given
};

TEST(LargeImage, FailuresNameTheirCauseAndKeepTheDecidedKind) {
    MainFirmwareSpec plain;
    std::string good = mainFirmwareHex(plain);
    MainFirmwareSpec noStart;
    noStart.withStartSegment = false;
    // A type 4 record where the embedded EDID's records should continue.
    Bytes edid = makeEdid(true, "M", "1");
    std::string broken = hexStartSegment(0xA0) + hexImage(0x600000, std::span(edid).first(32)) +
                         hexExtendedLinear(0x61) + hexData(0, std::span(edid).subspan(32, 16));
    std::vector<LargeFailure> cases = {
        {"no start segment", mainFirmwareHex(noStart), MainFirmwareA,
         "no start segment address record (type 3) in the file"},
        {"start segment 0x40", hexStartSegment(0x40) + good, MainFirmwareA,
         "line 1: start segment address 40 00 00 00 is not 60, A0 or 80 followed by 00 00 00"},
        {"start segment 60 00 00 01", hexRecord({3, 0, {0x60, 0, 0, 1}}) + good, MainFirmwareA,
         "line 1: start segment address 60 00 00 01 is not 60, A0 or 80 followed by 00 00 00"},
        {"upper address below 0x60", hexStartSegment(0x80) + hexExtendedLinear(0x5F) + good,
         MainFirmwareB, "line 2: extended linear address 00 5F is below 00 60"},
        {"type 2", hexStartSegment(0x60) + hexRecord({2, 0, {0x10, 0x00}}) + good, MainFirmwareA,
         "line 2: extended segment address record (type 2) in a large image"},
        {"address record inside the EDID", padTo(broken + good, 60000), MainFirmwareB,
         "line 5: embedded EDID continues in a record that is not a 16-byte data record"},
        {"bad checksum late", good + hexRecord({0, 0, {1}, true}), MainFirmwareA,
         "record checksum does not sum to 0"},
    };
    for (const auto& c : cases) {
        FirmwareImage before;
        before.kind = VgaEdid;
        Loaded l = loadContent(c.file, "f.hex", before);
        EXPECT_FALSE(l.outcome.ok) << c.name;
        EXPECT_EQ(l.image.kind, c.kindAfter) << c.name;
        if (c.error.starts_with("line ") || !c.error.starts_with("record"))
            EXPECT_EQ(l.outcome.error, c.error) << c.name;
        else
            EXPECT_TRUE(l.outcome.error.ends_with(c.error)) << c.name << ": " << l.outcome.error;
    }
}

}  // namespace
}  // namespace tarvel::test
