// The update's HEX reading on files as common tools write them: other line ends, longer
// records, start address records, no line end after the end record.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "link/checksum.h"
#include "link/hex_block_reader.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    return b;
}

// A FirmwareBlockFrame spelt out as the loader reads it, every field high byte first.
Bytes spelledFrame(std::uint16_t upper, std::uint16_t lower, const Bytes& data) {
    const auto n = data.size();
    Bytes f{0x03,
            0x10,
            0xED,
            static_cast<std::uint8_t>(upper >> 8),
            static_cast<std::uint8_t>(upper),
            static_cast<std::uint8_t>(lower >> 8),
            static_cast<std::uint8_t>(lower),
            0x00,
            0x00,
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
    f.insert(f.end(), data.begin(), data.end());
    const std::uint16_t crc = blockCrc16(data);
    f.insert(f.end(),
             {0x00, 0x00, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    return f;
}

struct Sent {
    std::vector<Bytes> frames;
    BlockOutcome last = BlockNothingToSend;
};

Sent blocksOf(const std::string& text) {
    test::TextRecords file(text);
    BlockReaderState state;
    std::array<std::uint8_t, kBlockBufferSize> block;
    Sent sent;
    do {
        block.fill(0xFF);
        sent.last = BuildFirmwareBlock(file.records, state, block);
        if (sent.last != BlockReadyMoreFollows && sent.last != BlockLastReady) break;
        sent.frames.emplace_back(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(
                                                                    15 + blockDataLength(block)));
    } while (sent.last == BlockReadyMoreFollows);
    return sent;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The same records written the ways tools write them. The fixtures end every line with
// CR LF.
struct Layout {
    const char* name;
    std::string (*write)(const std::string& crlfText);
};
const Layout kLayouts[] = {
    {"CrLf", [](const std::string& t) { return t; }},
    {"Lf", [](const std::string& t) { return replaceAll(t, "\r\n", "\n"); }},
    {"TrailingBlankLine", [](const std::string& t) { return t + "\r\n"; }},
    {"NoLineEndAfterEndRecord", [](const std::string& t) { return t.substr(0, t.size() - 2); }},
    {"LfWithoutFinalLineEnd",
     [](const std::string& t) {
         std::string lf = replaceAll(t, "\r\n", "\n");
         return lf.substr(0, lf.size() - 1);
     }},
};

// 5000 bytes from 0x0060F800: the 64 KB boundary closes the first block after 2048 bytes.
TEST(RealWorldHex, MainFirmwareGivesTheSameBlocksWhateverTheLayout) {
    const Bytes image = pattern(5000);
    const Bytes low(image.begin(), image.begin() + 2048), high(image.begin() + 2048, image.end());
    const std::vector<Bytes> expected{spelledFrame(0x0060, 0xF800, low),
                                      spelledFrame(0x0061, 0x0000, high)};
    for (std::size_t recordSize : {16u, 32u, 64u}) {
        // A start linear address (type 5) and a start segment address (type 3) before the
        // end record, as linkers write them.
        std::string records = test::hexImage(0x0060F800, image, recordSize) +
                              test::hexRecord({5, 0, {0x00, 0x60, 0x01, 0x00}}) +
                              test::hexStartSegment(0x60) + test::hexEnd();
        for (const Layout& layout : kLayouts) {
            SCOPED_TRACE(std::string(layout.name) + ", records of " + std::to_string(recordSize));
            Sent sent = blocksOf(layout.write(records));
            EXPECT_EQ(sent.last, BlockLastReady);
            EXPECT_EQ(sent.frames, expected);
        }
    }
}

// 16 data bytes at 0x08001000 give 03 10 ED 08 00 10 00 00 00 00 10, the data and the CRC.
TEST(RealWorldHex, SixteenBytesAtAHighAddressMakeAThirtyOneByteFrame) {
    const Bytes data = pattern(16);
    Sent sent =
        blocksOf(test::hexExtendedLinear(0x0800) + test::hexData(0x1000, data) + test::hexEnd());
    ASSERT_EQ(sent.frames.size(), 1u);
    const Bytes& frame = sent.frames[0];
    ASSERT_EQ(frame.size(), 31u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 11),
              (Bytes{0x03, 0x10, 0xED, 0x08, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10}));
    EXPECT_EQ(frame, spelledFrame(0x0800, 0x1000, data));
}

// A sub-micro image as tools write it: a start segment record first, 32-byte records.
TEST(RealWorldHex, SubMicroImageReadsTheSameWhateverTheLayout) {
    const Bytes image = pattern(330);
    std::string records = test::hexStartSegment(0x00) + test::hexImage(0, image, 32) +
                          test::hexRecord({5, 0, {0, 0, 0, 0}}) + test::hexEnd();
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        // hexImage opens with an address record of 0, which the sub-micro reader ignores.
        test::TextRecords file(layout.write(records));
        std::array<std::uint8_t, kCodeBufferSize> code;
        code.fill(0xFF);
        ASSERT_EQ(LoadSubMicroImage(file.records, code), image.size());
        EXPECT_EQ(Bytes(code.begin(), code.begin() + 330), image);
        EXPECT_EQ(code[330], 0xFF);
    }
}

}  // namespace
}  // namespace tarvel
