// What the load keeps of a HEX file replays as the file reads: the same records at the
// same positions, one record read again on request, across chunk boundaries, and nothing
// once it would hold more than an update does.
#include "image/record_log.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(random());
    return b;
}

// Records of every shape: continuing runs, a change of count, a jump back, other types,
// line ends that vary, junk before a colon, and records after the end record.
std::string mixedFile(std::size_t dataBytes) {
    std::string text = "junk\n" + test::hexExtendedLinear(0x0060) + test::hexStartSegment(0x60);
    text += test::hexImage(0x600000, pattern(dataBytes, 1));
    text += test::hexData(0x0010, pattern(7, 2)) + "\n\n" + test::hexData(0x0000, pattern(32, 3));
    text += test::hexRecord({0x05, 0, {1, 2, 3, 4}});
    text += test::hexImage(0x610000, pattern(4096, 4), 32);
    text += test::hexEnd() + test::hexData(0x0100, pattern(16, 5)) + test::hexEnd();
    return text;
}

std::string describe(const HexRecord& r) {
    return std::to_string(static_cast<int>(r.type)) + "/" + std::to_string(r.count) + "@" +
           std::to_string(r.address) + ":" +
           std::to_string(std::accumulate(r.data.begin(), r.data.begin() + r.count, 0u));
}

// Every record with the position after it, reading one record again after every seventh.
std::vector<std::string> walk(RecordSource& source) {
    std::vector<std::string> seen;
    HexRecord record;
    for (int n = 1; source.next(record) == HexStatus::Ok; ++n) {
        seen.push_back(describe(record) + " to " + std::to_string(source.position()));
        if (n % 7 == 0) {
            source.repeatLast();
            seen.push_back("again from " + std::to_string(source.position()));
        }
    }
    return seen;
}

// The file's records up to its first end-of-file record.
std::vector<std::string> walkToEndRecord(RecordSource& source) {
    std::vector<std::string> all = walk(source);
    const auto end = std::find_if(all.begin(), all.end(),
                                  [](const std::string& s) { return s.rfind("1/0@0", 0) == 0; });
    all.erase(end + 1 + (end + 1 != all.end() && end[1].rfind("again", 0) == 0), all.end());
    return all;
}

TEST(RecordLog, ReplaysTheFileRecordsAtTheirPositions) {
    // 16 bytes of data a record: 40000 records span more than one chunk.
    for (std::size_t dataBytes : {std::size_t{0}, std::size_t{4096}, std::size_t{640000}}) {
        SCOPED_TRACE(dataBytes);
        const std::string text = mixedFile(dataBytes);
        test::TextRecords file(text);
        const RecordLog kept = test::keptRecordsOf(text);
        RecordLog::Reader replay(kept, text.size());
        EXPECT_EQ(walk(replay), walkToEndRecord(file.records));
        EXPECT_EQ(replay.size(), text.size());
        replay.restart();
        file.records.restart();
        EXPECT_EQ(walk(replay), walkToEndRecord(file.records));
    }
}

TEST(RecordLog, HoldsLittleMoreThanTheData) {
    const RecordLog kept = test::keptRecordsOf(test::hexImage(0, pattern(8 << 20, 6)));
    EXPECT_FALSE(kept.overflowed());
    EXPECT_LE(kept.bytesHeld(), (8u << 20) * 107 / 100 + (1u << 20));  // one chunk partly used
}

TEST(RecordLog, KeepsNothingOnceItWouldHoldMoreThanAnUpdate) {
    RecordLog kept;
    HexRecord record;
    record.count = 255;
    std::uint64_t end = 0;
    for (std::size_t held = 0; held <= RecordLog::kMaxBytes; held += record.count) {
        record.address = static_cast<std::uint16_t>(record.address + 1);  // never continuing
        kept.append(record, end += 521);
    }
    EXPECT_TRUE(kept.overflowed());
    EXPECT_EQ(kept.bytesHeld(), 0u);
    RecordLog::Reader replay(kept, end);
    EXPECT_EQ(replay.next(record), HexStatus::EndOfFile);
}

}  // namespace
}  // namespace tarvel
