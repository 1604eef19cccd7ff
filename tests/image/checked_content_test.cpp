// What a load keeps of a file: the fingerprint of every byte read, taken beside the
// reading piece by piece, and the file's size, for a file of many pieces and a small one.
#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "base/hex_text.h"
#include "image/sha256.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/tool_process.h"

namespace tarvel::test {
namespace {

TEST(CheckedContent, HoldsTheDigestAndSizeOfTheWholeFile) {
    std::vector<std::uint8_t> data(3 << 20);
    std::iota(data.begin(), data.end(), std::uint8_t{5});
    const std::string large = hexExtendedLinear(0x0060) + hexStartSegment(0xA0) +
                              hexImage(0x600000, data) + hexEnd() + "trailing text\n";
    for (const std::string& text :
         {large, readWhole(TARVEL_SOURCE_DIR "/resources/samples/TQR_V012.hex")}) {
        TempDir dir;
        dir.write("IMAGE_V100.hex", text);
        FirmwareImage image;
        ASSERT_TRUE(loadImage(dir.folder(), "IMAGE_V100.hex", image).ok);
        ASSERT_TRUE(image.content);
        EXPECT_EQ(image.content->fileSize, text.size());
        EXPECT_EQ(hexText(image.content->fileSha256, {}, HexLetters::Lower),
                  sha256Hex({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }
}

}  // namespace
}  // namespace tarvel::test
