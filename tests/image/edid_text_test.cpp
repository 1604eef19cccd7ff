#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/hex_text.h"
#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

// Two-digit tokens, each followed by a blank, without the fixture writer's layout, for
// dumps built by hand.
std::string tokens(const Bytes& bytes) {
    return bytes.empty() ? "" : hexText(bytes, " ") + " ";
}

TEST(EdidText, DigitalInputIsDviAndAnalogIsVga) {
    for (bool digital : {false, true}) {
        Loaded l = loadContent(edidDump(digital, "ABC", "SN-42"), "monitor.txt");
        ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
        EXPECT_EQ(l.image.kind, digital ? DviEdid : VgaEdid);
        EXPECT_EQ(l.image.modelName, "ABC");
        EXPECT_EQ(l.image.version, "");
        EXPECT_TRUE(l.outcome.hasSerialSuggestion);
        // The second descriptor's bytes as they are: the 0x0A end mark and blanks stay.
        EXPECT_EQ(l.outcome.serialSuggestion, "SN-42\n       ");
    }
}

TEST(EdidText, LowerCaseDumpLosesItsLetterBytesAndFails) {
    std::string text = edidDump(false);
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Loaded l = loadContent(text, "lower.ddc");
    EXPECT_FALSE(l.outcome.ok);
    EXPECT_EQ(l.image.kind, MainFirmwareA);
    EXPECT_NE(l.outcome.error.find("two-digit byte tokens"), std::string::npos) << l.outcome.error;
}

TEST(EdidText, OnlyTwoDigitTokensAreBytes) {
    Bytes edid = makeEdid(false, "ABC", "1");
    std::string text;
    for (std::size_t i = 0; i < edid.size(); ++i) {
        text += tokens({edid[i]});
        if (i % 50 == 0) text += "ABC 7 1234 ";  // three, one and four digits
    }
    Loaded l = loadContent(padTo(text, 11000), "x.ddc");
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.modelName, "ABC");
}

// A run of digits longer than the token limit is read as tokens of 128 digits, so the
// two digits after the first 128 are a byte of their own.
TEST(EdidText, LongDigitRunIsReadAsSeveralTokens) {
    Bytes edid = makeEdid(true, "LONG", "1");
    std::string text =
        std::string(128, '0') + tokens({edid[0]}) + tokens(Bytes(edid.begin() + 1, edid.end()));
    Loaded l = loadContent(padTo(text, 11000), "x.ddc");
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.modelName, "LONG");

    std::string tooLong = std::string(129, '0') + tokens(edid);
    EXPECT_FALSE(loadContent(padTo(tooLong, 11000), "x.ddc").outcome.ok) << "129 digits then 2";
}

// Bytes before the header are dropped; the realigned block is then short of bytes at
// its end, and those read as 0xFF (the extension's sum holds only with that value).
TEST(EdidText, HeaderAfterLeadingBytesIsRealigned) {
    Bytes edid = makeEdid(false, "SHIFTED", "1", true);
    edid[253] = edid[254] = edid[255] = 0xFF;
    edid[130] = 0;
    unsigned sum = 0;
    for (std::size_t i = 128; i < 256; ++i) sum += edid[i];
    edid[130] = static_cast<std::uint8_t>((256 - sum % 256) % 256);  // closes the extension's sum
    Bytes dump = {0x12, 0x34, 0x00};
    dump.insert(dump.end(), edid.begin(), edid.end() - 3);
    Loaded l = loadContent(padTo(tokens(dump), 11000), "x.ddc");
    ASSERT_TRUE(l.outcome.ok) << l.outcome.error;
    EXPECT_EQ(l.image.modelName, "SHIFTED");
}

TEST(EdidText, LastTokenNeedsACharacterAfterIt) {
    Bytes edid = makeEdid(false, "END", "1");
    std::string text = padTo("", 10100) + tokens(edid);
    text.pop_back();  // the file now ends right after the last two digits
    EXPECT_FALSE(loadContent(text, "x.ddc").outcome.ok);
    EXPECT_TRUE(loadContent(text + "\n", "x.ddc").outcome.ok);
}

struct BrokenDump {
    const char* name;
    std::size_t at;  // byte to change
    std::uint8_t value;
    bool withExtension;
    const char* reason;
};

TEST(EdidText, BrokenDumpsFailWithTheirReason) {
    std::vector<BrokenDump> cases = {
        {"no header", 0, 0x01, true, "no EDID header"},
        {"block 0 sum", 30, 0x77, true, "block 0 checksum"},
        {"extension sum", 200, 0x77, true, "extension block checksum"},
    };
    for (const auto& c : cases) {
        Bytes edid = makeEdid(false, "X", "1", c.withExtension);
        edid[c.at] = c.value;
        Loaded l = loadContent(padTo(tokens(edid), 11000), "x.ddc");
        EXPECT_FALSE(l.outcome.ok) << c.name;
        EXPECT_EQ(l.image.kind, MainFirmwareA) << c.name;
        EXPECT_NE(l.outcome.error.find(c.reason), std::string::npos)
            << c.name << ": " << l.outcome.error;
    }
    // Without extensions the second block's sum is not looked at.
    Bytes edid = makeEdid(false, "X", "1", false);
    edid[200] = 0x77;
    EXPECT_TRUE(loadContent(padTo(tokens(edid), 11000), "x.ddc").outcome.ok);
    // 255 tokens are too few.
    edid = makeEdid(false, "X", "1");
    edid.pop_back();
    EXPECT_FALSE(loadContent(padTo(tokens(edid), 11000), "x.ddc").outcome.ok);
}

}  // namespace
}  // namespace tarvel::test
