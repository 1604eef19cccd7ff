#include "image/load_image.h"

#include <gtest/gtest.h>

#include <string>

#include "image/image_kind.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

// One content that each reading accepts differently: an EDID dump (VGA) followed by
// sub-micro records (TQR) and a start segment record (main firmware A). The padding
// goes between the dump and the records.
std::string threeWayFile(std::size_t size) {
    std::string edid = edidText(makeEdid(false, "EDGE", "1"));
    std::string records = subMicroHex(0xA5, 0x23);
    records.insert(records.size() - hexEnd().size(), hexStartSegment(0x60));
    std::string file = padTo(edid, size - records.size()) + records;
    EXPECT_EQ(file.size(), size);
    return file;
}

TEST(ReadingChoice, FileSizeSelectsTheReading) {
    const std::pair<std::size_t, std::uint8_t> cases[] = {
        {10000, SubMicroTqr}, {10001, VgaEdid},     {14999, VgaEdid},
        {15000, SubMicroTqr}, {59999, SubMicroTqr}, {60000, MainFirmwareA}};
    for (auto [size, kind] : cases) {
        Loaded l = loadContent(threeWayFile(size), "any.ddc");
        ASSERT_TRUE(l.outcome.ok) << size << ": " << l.outcome.error;
        EXPECT_EQ(l.image.kind, kind) << size;
    }
}

TEST(ReadingChoice, ThresholdsOfTheSizeTable) {
    EXPECT_EQ(chooseReading(0), Reading::SmallImage);
    EXPECT_EQ(chooseReading(10000), Reading::SmallImage);
    EXPECT_EQ(chooseReading(10001), Reading::EdidText);
    EXPECT_EQ(chooseReading(14999), Reading::EdidText);
    EXPECT_EQ(chooseReading(15000), Reading::SmallImage);
    EXPECT_EQ(chooseReading(59999), Reading::SmallImage);
    EXPECT_EQ(chooseReading(60000), Reading::LargeImage);
    EXPECT_EQ(chooseReading(std::uint64_t{1} << 40), Reading::LargeImage);
}

}  // namespace
}  // namespace tarvel::test
