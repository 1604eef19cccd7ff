#include "image/intel_hex.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "image/byte_reader.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using test::hexRecord;
using test::HexRecordSpec;

std::unique_ptr<ByteReader> readerOf(const std::string& text) {
    return ByteReader::fromBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct StatusCase {
    const char* name;
    std::string text;
    HexStatus expected;
};

TEST(IntelHex, StatusOfEachKindOfRecord) {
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

TEST(IntelHex, DecodesFieldsOfTheLongestRecord) {
    std::vector<std::uint8_t> data(255);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    auto in = readerOf(hexRecord({0x05, 0xBEEF, data}));
    HexRecord record;
    ASSERT_EQ(decodeHexRecord(*in, record), HexStatus::Ok);
    EXPECT_EQ(record.count, 255);
    EXPECT_EQ(record.address, 0xBEEF);
    EXPECT_EQ(record.type, RecordType::StartLinearAddress);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), record.data.begin()));
}

// Records straddle the file reader's buffer ends: every one must still decode.
TEST(IntelHex, RecordsAcrossBufferBoundariesOfAFile) {
    std::string text;
    std::vector<std::vector<std::uint8_t>> written;
    for (unsigned i = 0; text.size() < 3 * ByteReader::kBufferSize + 100; ++i) {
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

// The plain reading of a record, one character at a time, to hold the decoder to.
HexStatus plainDecode(ByteReader& in, HexRecord& out) {
    auto value = [](int c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    auto pair = [&](int& b) {
        int hi = in.next();
        if (hi == ByteReader::kEnd) return false;
        int lo = in.next();
        if (lo == ByteReader::kEnd) return false;
        b = (value(hi) < 0 || value(lo) < 0) ? -1 : value(hi) * 16 + value(lo);
        return true;
    };
    for (int c = in.next(); c != ':'; c = in.next())
        if (c == ByteReader::kEnd) return HexStatus::EndOfFile;
    int count = 0;
    if (!pair(count)) return HexStatus::Truncated;
    if (count < 0) return HexStatus::BadCount;
    out.count = static_cast<std::uint8_t>(count);
    std::vector<int> bytes(static_cast<std::size_t>(count) + 4);
    for (auto& b : bytes)
        if (!pair(b)) return HexStatus::Truncated;
    unsigned sum = static_cast<unsigned>(count);
    for (int b : bytes) {
        if (b < 0) return HexStatus::BadDigits;
        sum += static_cast<unsigned>(b);
    }
    if (sum % 256 != 0) return HexStatus::BadChecksum;
    out.address = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    out.type = static_cast<RecordType>(bytes[2]);
    for (int i = 0; i < count; ++i)
        out.data[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i) + 3]);
    return HexStatus::Ok;
}

// Records of every length, some with one character changed (to a lower-case letter, a
// letter past F, a byte above 0x7F, a line end or a colon), so that each judgement is
// reached at every place of a record and of the file buffer.
std::string variedRecords(std::size_t minimumSize) {
    std::string text;
    std::uint32_t seed = 12345;
    auto random = [&seed](std::uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    const char replacements[] = {'a', 'f', 'G', '\xC1', '\n', ':', '/', '@', '0', 'F'};
    while (text.size() < minimumSize) {
        std::vector<std::uint8_t> data(random(256));
        for (auto& b : data) b = static_cast<std::uint8_t>(random(256));
        std::string record =
            hexRecord({static_cast<std::uint8_t>(random(6)),
                       static_cast<std::uint16_t>(random(65536)), data, random(8) == 0});
        if (random(3) == 0)
            record[1 + random(static_cast<std::uint32_t>(record.size() - 3))] =
                replacements[random(sizeof replacements)];
        text += record;
    }
    return text;
}

// Decodes both readers to the end; returns how often each status came.
std::map<HexStatus, int> expectSameAsPlain(ByteReader& fast, ByteReader& plain) {
    std::map<HexStatus, int> seen;
    HexRecord a, b;
    for (int i = 0;; ++i) {
        HexStatus sa = decodeHexRecord(fast, a);
        HexStatus sb = plainDecode(plain, b);
        ++seen[sa];
        EXPECT_EQ(sa, sb) << "record " << i;
        if (sa != sb) break;
        EXPECT_EQ(fast.position(), plain.position()) << "record " << i;
        if (sa == HexStatus::EndOfFile) break;
        if (sa != HexStatus::Ok) continue;
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.address, b.address);
        EXPECT_EQ(a.type, b.type);
        EXPECT_TRUE(std::equal(a.data.begin(), a.data.begin() + a.count, b.data.begin()));
    }
    return seen;
}

TEST(IntelHex, AgreesWithThePlainReadingOnVariedRecords) {
    std::string text = variedRecords(2 * ByteReader::kBufferSize + 65536);
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    auto seen = expectSameAsPlain(*ByteReader::fromBytes(bytes), *ByteReader::fromBytes(bytes));
    for (auto status :
         {HexStatus::Ok, HexStatus::BadCount, HexStatus::BadDigits, HexStatus::BadChecksum})
        EXPECT_GT(seen[status], 0) << describeHexStatus(status);
    test::TempDir dir;
    auto path = dir.write("varied.hex", text).string();
    expectSameAsPlain(*ByteReader::openFile(path), *ByteReader::openFile(path));
    // The same file ending inside a record.
    auto cut = dir.write("cut.hex", text + ":10000000").string();
    EXPECT_EQ(expectSameAsPlain(*ByteReader::openFile(cut),
                                *ByteReader::openFile(cut))[HexStatus::Truncated],
              1);
}

}  // namespace
}  // namespace tarvel
