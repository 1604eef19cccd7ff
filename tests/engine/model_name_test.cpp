#include "link/model_name.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvel {
namespace {

std::vector<std::uint8_t> field(std::initializer_list<std::uint8_t> head) {
    std::vector<std::uint8_t> chars(head);
    chars.resize(kModelNameLength, ' ');
    return chars;
}

TEST(ModelName, CleansAndCutsTheTrailingRun) {
    struct Case {
        std::vector<std::uint8_t> chars;
        std::string name;
    } cases[] = {
        {field({'A', 'B', '-', '1', '2', '3'}), "AB-123"},
        {field({'A', 'B', ' ', '1', 0x00, '2'}), "AB 1 2"},
        {field({'X', 0x80, 'Y', 0x7F, 0x21, 0x1F, 0xFF}), "X Y\x7F!"},
        {field({}), ""},
        {std::vector<std::uint8_t>(kModelNameLength, 0x00), ""},
        {field({'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M'}), "ABCDEFGHIJKLM"},
    };
    for (const Case& c : cases) EXPECT_EQ(cleanModelName(c.chars), c.name);
}

}  // namespace
}  // namespace tarvel
