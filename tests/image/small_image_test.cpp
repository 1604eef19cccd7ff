#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

struct KindCase {
    const char* name;
    std::string file;
    ImageKind kind;
    const char* version;
    const char* model;
};

TEST(SmallImage, KindVersionAndModelOfEachSmallImage) {
    std::vector<KindCase> cases = {
        {"TQR", subMicroHex(0xA5, 0x23), SubMicroTqr, "V0.23", "TQR Series"},
        {"TQM", subMicroHex(0xA4, 0x1A), SubMicroTqm, "V0.1A", "TQM Series"},
        {"TQM with m mark", subMicroHex(0x00, 0x12, 0x6D), SubMicroTqm, "V0.12", "TQM Series"},
        {"MCU board", mcuHex(0x05), McuBoard, "V0.05", "TQM Series"},
        // The version byte would lie past the memory: it reads as 0xFF.
        {"MCU text ending the memory", hexData(0x7FF0, bytesOf("Firmware Version")) + hexEnd(),
         McuBoard, "V0.FF", "TQM Series"},
    };
    for (const auto& c : cases) {
        Loaded l = loadContent(c.file, "sub_V999.hex");
        ASSERT_TRUE(l.outcome.ok) << c.name << ": " << l.outcome.error;
        EXPECT_EQ(l.image.kind, c.kind) << c.name;
        EXPECT_EQ(l.image.version, c.version) << c.name;
        EXPECT_EQ(l.image.modelName, c.model) << c.name;
        EXPECT_FALSE(l.outcome.hasSerialSuggestion) << c.name;
    }
}

// Memory no record wrote reads as 0xFF, so the pattern's 0xFF bytes need not be written.
TEST(SmallImage, UnwrittenMemoryReadsAsErasedFlash) {
    std::string file = hexData(0x00FF, std::vector<std::uint8_t>{0x42}) +
                       hexData(0x0101, std::vector<std::uint8_t>{0x00}) +
                       hexData(0x010F, std::vector<std::uint8_t>{0x2D, 0x00, 0x18, 0x00, 0x00}) +
                       hexData(0x0140, std::vector<std::uint8_t>{0x00}) + hexEnd();
    Loaded l = loadContent(file);
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.kind, SubMicroTqm);
    EXPECT_EQ(l.image.version, "V0.42");
}

TEST(SmallImage, HighestEndMayReachButNotPass0x8000) {
    std::string lastRecord = hexData(0x7FF0, std::vector<std::uint8_t>(16, 0x01));
    Loaded ok = loadContent(lastRecord + mcuHex(0x07));
    ASSERT_TRUE(ok.outcome.ok) << ok.outcome.error;
    EXPECT_EQ(ok.image.kind, McuBoard);

    std::string beyond = hexData(0x7FF0, std::vector<std::uint8_t>(17, 0x01));
    Loaded failed = loadContent(beyond + mcuHex(0x07));
    EXPECT_FALSE(failed.outcome.ok);
    EXPECT_EQ(failed.outcome.error, "line 1: data record ends at 0x8001, above 0x8000");
}

// Records of any length up to 255 data bytes are taken whole.
TEST(SmallImage, LongRecordsAreAccepted) {
    std::string file = hexData(0x2000, mcuMemory(0x31, 255, 100)) + hexEnd();
    Loaded l = loadContent(file);
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.version, "V0.31");
}

TEST(SmallImage, EndRecordEndsTheReading) {
    std::string after = hexRecord({4, 0, {0x00, 0x60}}) + "garbage :ZZ";
    Loaded l = loadContent(subMicroHex(0xA5, 0x23) + after);
    EXPECT_TRUE(l.outcome.ok) << l.outcome.error;
}

struct FailureCase {
    const char* name;
    std::string file;
    const char* error;
};

TEST(SmallImage, FailuresNameTheirCause) {
    std::string tqr = subMicroHex(0xA5, 0x23);
    std::vector<FailureCase> cases = {
        {"empty file", "", "no record other than an end-of-file record in the file"},
        {"end record first", hexEnd() + tqr,
         "no record other than an end-of-file record in the file"},
        {"type 4", hexData(0, std::vector<std::uint8_t>{1}) + hexExtendedLinear(0),
         "line 2: extended linear address record (type 4) in a small image"},
        {"bad checksum", "\r\n\r\n" + hexRecord({0, 0, {1, 2}, true}) + tqr,
         "line 3: record checksum does not sum to 0"},
        {"lower case", hexRecord({0, 0xA0, {0xAB}, false, true}),
         "line 1: record holds a character that is not an upper-case hexadecimal digit"},
        {"count not a byte", "\n\n:XY" + tqr,
         "line 3: record byte count is not two upper-case hexadecimal digits"},
        {"data ends at 12", hexData(0, std::vector<std::uint8_t>(12, 0xFF)) + hexEnd(),
         "no sub-micro pattern in the image"},
        {"pattern at offset 0 only",
         hexData(0, std::vector<std::uint8_t>{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0x2D, 0x00, 0x18, 0x00, 0x00}) +
             hexData(0x40, std::vector<std::uint8_t>{0}) + hexEnd(),
         "no sub-micro pattern in the image"},
        {"MCU without text", hexData(0x2100, std::vector<std::uint8_t>{1}) + hexEnd(),
         "no \"Firmware Version\" text in the image"},
    };
    for (const auto& c : cases) {
        FirmwareImage before;
        before.kind = DviEdid;
        Loaded l = loadContent(c.file, "f.hex", before);
        EXPECT_FALSE(l.outcome.ok) << c.name;
        EXPECT_EQ(l.outcome.error, c.error) << c.name;
        EXPECT_EQ(l.image.kind, MainFirmwareA) << c.name;
    }
}

}  // namespace
}  // namespace tarvel::test
