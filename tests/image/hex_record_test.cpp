#include "image/hex_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/byte_reader.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using test::HexRecordSpec;
using test::hexRecord;

std::unique_ptr<ByteReader> readerOf(const std::string& text) {
    return ByteReader::fromBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct StatusCase {
    const char* name;
    std::string text;
    HexStatus expected;
};

TEST(HexRecord, StatusOfEachKindOfRecord) {
    std::string valid = hexRecord({0, 0x1234, {1, 2, 3}});
    std::vector<StatusCase> cases = {
        {"valid", valid, HexStatus::Ok},
        {"junk before the colon", "xyz\r\n;" + valid, HexStatus::Ok},
        {"no colon", "0102030405\r\n", HexStatus::EndOfFile},
        {"empty", "", HexStatus::EndOfFile},
        {"count not a byte", ":G1000000", HexStatus::BadCount},
        {"lower-case digits", hexRecord({0, 0xABCD, {0xAB}, false, true}), HexStatus::BadDigits},
        {"blank inside", ":0300000001 20397\r\n", HexStatus::BadDigits},
        {"bad checksum", hexRecord({0, 0, {9, 9}, true}), HexStatus::BadChecksum},
        {"ends inside the count", ":0", HexStatus::Truncated},
        {"ends inside the data", valid.substr(0, 12), HexStatus::Truncated},
    };
    for (const auto& c : cases) {
        auto in = readerOf(c.text);
        HexRecord record;
        EXPECT_EQ(decodeHexRecord(*in, record), c.expected) << c.name;
    }
}

TEST(HexRecord, DecodesFieldsOfTheLongestRecord) {
    std::vector<std::uint8_t> data(255);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    auto in = readerOf(hexRecord({0x05, 0xBEEF, data}));
    HexRecord record;
    ASSERT_EQ(decodeHexRecord(*in, record), HexStatus::Ok);
    EXPECT_EQ(record.count, 255);
    EXPECT_EQ(record.address, 0xBEEF);
    EXPECT_EQ(record.type, 0x05);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), record.data.begin()));
}

// Records straddle the file reader's buffer ends: every one must still decode.
TEST(HexRecord, RecordsAcrossBufferBoundariesOfAFile) {
    std::string text;
    std::vector<std::vector<std::uint8_t>> written;
    for (unsigned i = 0; text.size() < 3 * 65536 + 100; ++i) {
        std::vector<std::uint8_t> data(1 + i % 40, static_cast<std::uint8_t>(i));
        text += hexRecord({0, static_cast<std::uint16_t>(i), data});
        if (i % 3 == 0) text += "  ";  // shifts the records against the boundaries
        written.push_back(data);
    }
    test::TempDir dir;
    auto in = ByteReader::openFile(dir.write("r.hex", text).string());
    ASSERT_TRUE(in);
    HexRecord record;
    for (std::size_t i = 0; i < written.size(); ++i) {
        ASSERT_EQ(decodeHexRecord(*in, record), HexStatus::Ok) << "record " << i;
        ASSERT_EQ(record.address, static_cast<std::uint16_t>(i));
        ASSERT_EQ(record.count, written[i].size());
        ASSERT_TRUE(std::equal(written[i].begin(), written[i].end(), record.data.begin()));
    }
    EXPECT_EQ(decodeHexRecord(*in, record), HexStatus::EndOfFile);
}

}  // namespace
}  // namespace tarvel
