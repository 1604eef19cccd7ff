// The EDID block's rules on their own: the model name rule (shared with the display's
// answer) and the serial text.
#include "image/edid_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

namespace tarvel {
namespace {

using Name = std::array<std::uint8_t, kModelNameLength>;

// The characters given, then blanks to the full length, as the display pads its answer.
Name blankPadded(std::initializer_list<std::uint8_t> head) {
    Name name;
    name.fill(' ');
    std::copy(head.begin(), head.end(), name.begin());
    return name;
}

// One rule for an EDID descriptor's text and for the display's "MNA" answer.
TEST(ModelName, OddBytesBecomeBlanksAndTrailingBlanksGo) {
    const std::pair<Name, const char*> cases[] = {
        {{'A', 'B', 'C', 0x0A, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, "ABC"},
        {{'A', ' ', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, "A B"},
        {{'A', 0x00, 'B', 0x7F, 0x80, 'C', 0x0A, 0x20, 0x21, 0xFF, 0, 0, 0}, "A B\x7F C  !"},
        {{0x0A, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, ""},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3'}, "1234567890123"},
        {blankPadded({'A', 'B', '-', '1', '2', '3'}), "AB-123"},
        {blankPadded({'A', 'B', ' ', '1', 0x00, '2'}), "AB 1 2"},
        {blankPadded({'X', 0x80, 'Y', 0x7F, 0x21, 0x1F, 0xFF}), "X Y\x7F!"},
        {blankPadded({}), ""},
        {Name{}, ""},  // all zero bytes
        {blankPadded({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'}),
         "ABCDEFGHIJKLM"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(modelNameOf(bytes), text) << text;
}

TEST(EdidBlock, SerialTextStopsAtTheFirstZeroByte) {
    Name bytes{'S', 'N', 0x0A, ' ', 0x00, 'X'};
    EXPECT_EQ(serialTextOf(bytes), "SN\n ");
}

// Texts are read only from a block that holds them.
TEST(EdidBlock, BlockTooShortForATextGivesNone) {
    std::vector<std::uint8_t> block(kEdidSize, 'A');
    EXPECT_EQ(edidModelName(block), "AAAAAAAAAAAAA");
    EXPECT_EQ(edidSerialText(block), "AAAAAAAAAAAAA");
    block.resize(kEdidModelNameOffset + kModelNameLength - 1);
    EXPECT_EQ(edidModelName(block), "");
    block.resize(kEdidSerialOffset + kModelNameLength - 1);
    EXPECT_EQ(edidSerialText(block), "");
}

}  // namespace
}  // namespace tarvel
