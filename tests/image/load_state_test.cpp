#include <gtest/gtest.h>

#include <string>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

FirmwareImage loadedBefore() {
    FirmwareImage image;
    image.kind = McuBoard;
    image.modelName = "TQM Series";
    image.version = "V0.05";
    image.releaseDate = "March 5, 2010";
    image.fileName = "old.hex";
    return image;
}

void expectTextsKept(const FirmwareImage& image) {
    EXPECT_EQ(image.modelName, "TQM Series");
    EXPECT_EQ(image.version, "V0.05");
    EXPECT_EQ(image.releaseDate, "March 5, 2010");
}

TEST(LoadState, UnopenableFileLeavesTheKindAndTakesTheName) {
    FirmwareImage image = loadedBefore();
    LoadOutcome outcome = loadImage("/nonexistent-folder/", "missing.hex", image);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error,
              "cannot open /nonexistent-folder/missing.hex: No such file or directory");
    EXPECT_EQ(image.kind, McuBoard);
    EXPECT_EQ(image.fileName, "missing.hex");
    expectTextsKept(image);
}

TEST(LoadState, FailedLoadKeepsTheLastTexts) {
    // The version signature has been read before the load fails at its last record.
    MainFirmwareSpec spec;
    spec.lowerSignature = true;
    std::string file = mainFirmwareHex(spec) + hexExtendedLinear(0x10);
    Loaded l = loadContent(file, "new.hex", loadedBefore());
    EXPECT_FALSE(l.outcome.ok);
    EXPECT_EQ(l.image.kind, MainFirmwareA);
    EXPECT_EQ(l.image.fileName, "new.hex");
    EXPECT_TRUE(l.outcome.description.empty());
    expectTextsKept(l.image);
}

TEST(LoadState, SuccessfulLoadReplacesEveryText) {
    Loaded l = loadContent(edidDump(false, "NEW"), "e.ddc", loadedBefore());
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.modelName, "NEW");
    EXPECT_EQ(l.image.version, "");  // an EDID file has none
    EXPECT_FALSE(l.image.releaseDate.empty());
    EXPECT_NE(l.image.releaseDate, "March 5, 2010");
    EXPECT_TRUE(l.outcome.error.empty());
}

// The failing record's line is counted from the file, whatever the line ends are.
TEST(LoadState, ErrorNamesTheLineOfTheFailingRecord) {
    std::string good = hexData(0x10, std::vector<std::uint8_t>{1, 2});
    std::string bad = hexRecord({0, 0x20, {3}, true});
    const std::pair<std::string, const char*> cases[] = {
        {bad, "line 1: "},
        {good + good + bad, "line 3: "},
        {"\n\n\n" + good + "  junk\n\n" + bad, "line 7: "},
        {good + "\r\r" + bad, "line 2: "},
    };
    for (const auto& [file, prefix] : cases) {
        Loaded l = loadContent(file);
        EXPECT_EQ(l.outcome.error, std::string(prefix) + "record checksum does not sum to 0");
    }
}

}  // namespace
}  // namespace tarvel::test
