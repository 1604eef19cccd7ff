#include "link/hex_block_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "link/checksum.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel {
namespace {

using test::hexData;
using test::hexEnd;
using test::hexExtendedLinear;
using test::hexRecord;
using Bytes = std::vector<std::uint8_t>;

Bytes ramp(std::size_t n, std::uint8_t first = 0) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

// One assembled FirmwareBlockFrame, as the worker would send it.
struct Block {
    std::uint16_t upper = 0;
    std::uint16_t lower = 0;
    std::size_t length = 0;
    Bytes frame;

    std::uint8_t data(std::size_t i) const { return frame[11 + i]; }
};

struct Download {
    std::vector<Block> blocks;
    BlockOutcome last = BlockNothingToSend;
};

std::uint32_t be(const Bytes& f, std::size_t at, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v << 8 | f[at + i];
    return v;
}

// Calls BuildFirmwareBlock as the worker does, on a fresh 0xFF buffer each time, until it
// stops returning "more follows".
Download download(RecordSource& file) {
    BlockReaderState state;
    Download d;
    std::array<std::uint8_t, kBlockBufferSize> buffer;
    do {
        buffer.fill(0xFF);
        d.last = BuildFirmwareBlock(file, state, buffer);
        if (d.last != BlockReadyMoreFollows && d.last != BlockLastReady) break;
        std::size_t n = blockDataLength(buffer);
        Bytes frame(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(15 + n));
        d.blocks.push_back({static_cast<std::uint16_t>(be(frame, 3, 2)),
                            static_cast<std::uint16_t>(be(frame, 5, 2)), n, frame});
    } while (d.last == BlockReadyMoreFollows);
    return d;
}

bool operator==(const Block& a, const Block& b) {
    return a.frame == b.frame;
}

// The download of a text read as a file, checked against the same download from the
// records a load keeps of it.
Download download(const std::string& text) {
    test::TextRecords file(text);
    Download fromFile = download(file.records);
    const RecordLog kept = test::keptRecordsOf(text);
    RecordLog::Reader replay(kept, text.size());
    Download fromKept = download(replay);
    EXPECT_EQ(fromKept.last, fromFile.last);
    EXPECT_EQ(fromKept.blocks, fromFile.blocks);
    return fromFile;
}

// The fixed parts of a frame: 03 10 ED, N and the CRC-16 over the data, high byte first.
void expectWellFormed(const Block& b) {
    ASSERT_GE(b.length, 1u);
    ASSERT_LE(b.length, 4096u);
    EXPECT_EQ(Bytes(b.frame.begin(), b.frame.begin() + 3), (Bytes{0x03, 0x10, 0xED}));
    EXPECT_EQ(be(b.frame, 7, 4), b.length);
    auto crc = blockCrc16(std::span<const std::uint8_t>(b.frame).subspan(11, b.length));
    EXPECT_EQ(be(b.frame, 11 + b.length, 4), crc);
}

struct ExpectedBlock {
    std::uint16_t upper;
    std::uint16_t lower;
    std::size_t length;
};

struct AssemblyCase {
    const char* name;
    std::string file;
    std::vector<ExpectedBlock> blocks;
    BlockOutcome last;
};

std::vector<AssemblyCase> assemblyCases() {
    Bytes b16 = ramp(16), b32 = ramp(32, 0x40);
    return {
        {"DataWithoutAddressRecordHasUpperZero",
         hexData(0x2000, b16) + hexEnd(),
         {{0x0000, 0x2000, 16}},
         BlockLastReady},
        {"RecordOverflowingWindowStartsNextBlock",
         hexData(0x0000, b16) + hexData(0x0FF0, b32) + hexEnd(),
         {{0, 0x0000, 16}, {0, 0x0FF0, 32}},
         BlockLastReady},
        {"FullWindowIs4096Bytes",
         test::hexImage(0x00080000, ramp(4096 + 16)) + hexEnd(),
         {{0x0008, 0x0000, 4096}, {0x0008, 0x1000, 16}},
         BlockLastReady},
        {"ChangedUpperAddressClosesBlock",
         hexExtendedLinear(0x0800) + hexData(0x0000, b16) + hexExtendedLinear(0x0801) +
             hexData(0x0010, b16) + hexEnd(),
         {{0x0800, 0x0000, 16}, {0x0801, 0x0010, 16}},
         BlockLastReady},
        {"RepeatedUpperAddressChangesNothing",
         hexExtendedLinear(0x0800) + hexData(0x0000, b16) + hexExtendedLinear(0x0800) +
             hexData(0x0010, b16) + hexEnd(),
         {{0x0800, 0x0000, 32}},
         BlockLastReady},
        {"GapInsideWindowIsCovered",
         hexData(0x1000, b16) + hexData(0x1020, b16) + hexEnd(),
         {{0, 0x1000, 48}},
         BlockLastReady},
        {"RecordBelowBaseStartsNextBlock",
         hexData(0x1000, b16) + hexData(0x0FF0, b16) + hexEnd(),
         {{0, 0x1000, 16}, {0, 0x0FF0, 16}},
         BlockLastReady},
        {"EarlierRecordInsideBlockKeepsItsEnd",
         hexData(0x1000, b16) + hexData(0x1020, b16) + hexData(0x1010, b16) + hexEnd(),
         {{0, 0x1000, 48}},
         BlockLastReady},
        {"EmptyDataRecordOpensNoBlock",
         hexData(0x5000, {}) + hexData(0x0000, b16) + hexEnd(),
         {{0, 0x0000, 16}},
         BlockLastReady},
        {"RecordsLongerThanSixtyBytes",
         hexData(0x0000, ramp(200)) + hexData(200, ramp(255)) + hexEnd(),
         {{0, 0x0000, 455}},
         BlockLastReady},
        {"EndRecordAfterClosedBlockLeavesNothingPending",
         hexData(0x0000, b16) + hexExtendedLinear(0x0001) + hexEnd(),
         {{0, 0x0000, 16}},
         BlockEndNothingPending},
        {"OtherRecordTypesAreIgnored",
         hexData(0x0000, b16) + test::hexStartSegment(0x60) + hexRecord({5, 0, {1, 2, 3, 4}}) +
             hexData(0x0010, b16) + hexEnd(),
         {{0, 0x0000, 32}},
         BlockLastReady},
        {"MissingEndRecordSendsNothingPending",
         hexData(0x0000, b16) + hexData(0x0010, b16),
         {},
         BlockNothingToSend},
        {"MissingEndRecordAfterFullBlocks",
         hexData(0x0000, b16) + hexData(0x2000, b16),
         {{0, 0x0000, 16}},
         BlockNothingToSend},
        {"LowerCaseRecordIsNoRecord",
         hexRecord({0, 0x0000, b16, false, true}) + hexEnd(),
         {},
         BlockNothingToSend},
        {"BadChecksumIsNoRecord",
         hexData(0x0000, b16) + hexRecord({0, 0x0010, b16, true}) + hexEnd(),
         {},
         BlockNothingToSend},
        {"ShortAddressRecordIsNoAddress",
         hexData(0x0000, b16) + hexRecord({4, 0, {0x08}}) + hexData(0x0010, b16) + hexEnd(),
         {},
         BlockNothingToSend},
    };
}

class BlockAssembly : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(BlockAssembly, GivesTheExpectedBlocks) {
    const AssemblyCase& c = GetParam();
    Download d = download(c.file);
    EXPECT_EQ(d.last, c.last);
    ASSERT_EQ(d.blocks.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        expectWellFormed(d.blocks[i]);
        EXPECT_EQ(d.blocks[i].upper, c.blocks[i].upper);
        EXPECT_EQ(d.blocks[i].lower, c.blocks[i].lower);
        EXPECT_EQ(d.blocks[i].length, c.blocks[i].length);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockAssembly, ::testing::ValuesIn(assemblyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockReader, GapKeepsFillerAndDataLandsAtItsOffset) {
    Download d =
        download(hexData(0x1000, ramp(16, 1)) + hexData(0x1020, ramp(16, 0x81)) + hexEnd());
    ASSERT_EQ(d.blocks.size(), 1u);
    const Bytes& f = d.blocks[0].frame;
    EXPECT_EQ(Bytes(f.begin() + 3, f.begin() + 11),
              (Bytes{0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x30}));
    EXPECT_EQ(Bytes(f.begin() + 11, f.begin() + 27), ramp(16, 1));
    EXPECT_EQ(Bytes(f.begin() + 27, f.begin() + 43), Bytes(16, 0xFF));
    EXPECT_EQ(Bytes(f.begin() + 43, f.begin() + 59), ramp(16, 0x81));
    EXPECT_EQ(f.size(), 63u);
}

TEST(BlockReader, RecordThatOverflowsWindowIsReadAgain) {
    std::string first = hexData(0x0000, ramp(16));
    std::string file = first + hexData(0x0FF8, ramp(16, 0x50)) + hexEnd();
    test::TextRecords reader(file);
    BlockReaderState state;
    std::array<std::uint8_t, kBlockBufferSize> buffer;
    buffer.fill(0xFF);
    ASSERT_EQ(BuildFirmwareBlock(reader.records, state, buffer), BlockReadyMoreFollows);
    EXPECT_EQ(reader.records.position(), state.recordStart);
    EXPECT_EQ(file.find(':', state.recordStart), first.size());
    buffer.fill(0xFF);
    ASSERT_EQ(BuildFirmwareBlock(reader.records, state, buffer), BlockLastReady);
    EXPECT_EQ(blockDataLength(buffer), 16u);
    EXPECT_EQ(Bytes(buffer.begin() + 11, buffer.begin() + 27), ramp(16, 0x50));
}

TEST(BlockReader, ReadHexRecordRemembersWhereTheRecordBegan) {
    std::string lead = "junk\r\n";
    test::TextRecords reader(lead + hexData(0x1234, ramp(3)));
    BlockReaderState state;
    HexRecord record;
    ASSERT_TRUE(ReadHexRecord(reader.records, state, record));
    EXPECT_EQ(state.recordStart, 0u);
    EXPECT_EQ(record.address, 0x1234);
    EXPECT_EQ(record.count, 3);
    EXPECT_FALSE(ReadHexRecord(reader.records, state, record));
}

// The file reader refills its buffer; a record read again must come back whole even when
// it straddles a refill.
TEST(BlockReader, RealFileGivesTheSameBlocksAcrossBufferRefills) {
    test::TempDir dir;
    std::string image = test::hexImage(0, ramp(40000)) + hexEnd();
    // Records are 45 characters: the sixth block's first record begins 17 + 5 * 256 * 45
    // characters in, so a lead of about the buffer's size less that puts it across the
    // first refill.
    const std::size_t across = ByteReader::kBufferSize - (17 + 5 * 256 * 45) - 20;
    for (std::size_t lead = across - 25; lead <= across + 25; lead += 10) {
        SCOPED_TRACE("lead " + std::to_string(lead));
        std::string text = std::string(lead, '\n') + image;
        auto file = ByteReader::openFile(dir.write("big.hex", text).string());
        ASSERT_TRUE(file);
        FileRecords records(*file);
        Download fromFile = download(records);
        Download fromMemory = download(text);
        EXPECT_EQ(fromFile.last, BlockLastReady);
        ASSERT_EQ(fromFile.blocks.size(), fromMemory.blocks.size());
        for (std::size_t i = 0; i < fromFile.blocks.size(); ++i)
            EXPECT_EQ(fromFile.blocks[i].frame, fromMemory.blocks[i].frame) << "block " << i;
    }
}

// A generated HEX file and the bytes it places, by linear address.
struct GeneratedFile {
    std::string text;
    std::map<std::uint32_t, std::uint8_t> bytes;
};

// Segments in random order, each with ascending records of random size and random gaps,
// now and then a repeated address record or a record type the reader ignores.
GeneratedFile generateFile(std::mt19937& rng) {
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    GeneratedFile g;
    std::vector<std::uint16_t> uppers(static_cast<std::size_t>(pick(1, 4)));
    for (std::size_t i = 0; i < uppers.size(); ++i)
        uppers[i] = static_cast<std::uint16_t>(i * 3 + pick(0, 2));
    std::shuffle(uppers.begin(), uppers.end(), rng);
    bool noAddressRecordFirst = pick(0, 1) == 0 && uppers[0] == 0;
    for (std::size_t s = 0; s < uppers.size(); ++s) {
        if (s > 0 || !noAddressRecordFirst) g.text += hexExtendedLinear(uppers[s]);
        std::uint32_t address = static_cast<std::uint32_t>(pick(0, 0x8000));
        for (int r = pick(1, 60); r > 0; --r) {
            std::size_t count = static_cast<std::size_t>(pick(1, 255));
            if (address + count > 0x10000) break;
            Bytes data(count);
            for (auto& b : data) b = static_cast<std::uint8_t>(pick(0, 255));
            g.text += hexData(static_cast<std::uint16_t>(address), data);
            for (std::size_t i = 0; i < count; ++i)
                g.bytes[(std::uint32_t{uppers[s]} << 16) + address +
                        static_cast<std::uint32_t>(i)] = data[i];
            if (pick(0, 9) == 0) g.text += hexExtendedLinear(uppers[s]);
            if (pick(0, 19) == 0) g.text += test::hexStartSegment(0x60);
            int gap = pick(0, 3) == 0 ? pick(0, 5000) : pick(0, 40);
            address += static_cast<std::uint32_t>(count) + static_cast<std::uint32_t>(gap);
        }
    }
    g.text += hexEnd();
    return g;
}

// Every address the blocks cover, with the byte sent for it; the address where two blocks
// overlap, if any.
std::map<std::uint32_t, std::uint8_t> sentBytes(const Download& d, std::string& overlap) {
    std::map<std::uint32_t, std::uint8_t> sent;
    for (const Block& b : d.blocks) {
        expectWellFormed(b);
        std::uint32_t start = (std::uint32_t{b.upper} << 16) + b.lower;
        for (std::size_t i = 0; i < b.length; ++i) {
            auto address = start + static_cast<std::uint32_t>(i);
            if (!sent.emplace(address, b.data(i)).second) overlap = std::to_string(address);
        }
    }
    return sent;
}

TEST(BlockReader, BlocksTogetherHoldExactlyTheFileWithFillerInGaps) {
    std::mt19937 rng(20070618);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        GeneratedFile g = generateFile(rng);
        Download d = download(g.text);
        ASSERT_EQ(d.last, BlockLastReady);
        std::string overlap;
        auto sent = sentBytes(d, overlap);
        EXPECT_EQ(overlap, "") << "blocks overlap";
        // Covered addresses without data must carry the filler; every data byte is covered.
        auto expected = g.bytes;
        for (const auto& entry : sent) expected.emplace(entry.first, 0xFF);
        EXPECT_TRUE(sent == expected)
            << sent.size() << " bytes sent, " << expected.size() << " expected";
    }
}

// ---- Sub-micro and MCU-board images: read whole into the 32 KB code buffer.

struct SubMicroCase {
    const char* name;
    std::string file;
    std::size_t size;
};

std::vector<SubMicroCase> subMicroCases() {
    Bytes b16 = ramp(16);
    return {
        {"EndingAtTopOfBufferIsAccepted", hexData(0x7FF0, b16) + hexEnd(), 0x8000},
        {"EndingOneBytePastTopIsUnusable", hexData(0x0000, b16) + hexData(0x7FF1, b16) + hexEnd(),
         0},
        {"SizeIsHighestEndInAnyOrder", hexData(0x0200, b16) + hexData(0x0000, b16) + hexEnd(),
         0x210},
        {"EndRecordStopsReading", hexData(0x0000, b16) + hexEnd() + hexData(0x0100, b16), 0x10},
        {"AddressRecordsPlayNoPart", hexExtendedLinear(0x0001) + hexData(0x0100, b16) + hexEnd(),
         0x110},
        {"NoDataRecordIsUnusable", hexExtendedLinear(0x0001) + hexEnd(), 0},
        {"RunningOutOfRecordsKeepsWhatCame", hexData(0x0000, b16), 0x10},
        {"BrokenRecordIsUnusable",
         hexData(0x0000, b16) + hexRecord({0, 0x10, b16, true}) + hexEnd(), 0},
        {"FileCutInsideRecordIsUnusable", hexData(0x0000, b16) + hexData(0x0010, b16).substr(0, 20),
         0},
    };
}

class SubMicroImage : public ::testing::TestWithParam<SubMicroCase> {};

TEST_P(SubMicroImage, HasTheExpectedSize) {
    test::TextRecords file(GetParam().file);
    std::array<std::uint8_t, kCodeBufferSize> code;
    code.fill(0xFF);
    EXPECT_EQ(LoadSubMicroImage(file.records, code), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Cases, SubMicroImage, ::testing::ValuesIn(subMicroCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubMicroImage, DataLandsAtSixteenBitAddressesOverFiller) {
    test::TextRecords file(hexExtendedLinear(0x0002) + hexData(0x0100, ramp(4, 1)) +
                           hexData(0x0108, ramp(2, 9)) + hexEnd());
    std::array<std::uint8_t, kCodeBufferSize> code;
    code.fill(0xFF);
    ASSERT_EQ(LoadSubMicroImage(file.records, code), 0x10Au);
    EXPECT_EQ(Bytes(code.begin() + 0xFF, code.begin() + 0x10A),
              (Bytes{0xFF, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 9, 10}));
    EXPECT_EQ(code[0x10A], 0xFF);
}

TEST(SubMicroImage, RecordPastTopCopiesNothingOfIt) {
    test::TextRecords file(hexData(0x7FF8, ramp(16, 1)) + hexEnd());
    std::array<std::uint8_t, kCodeBufferSize> code;
    code.fill(0xFF);
    EXPECT_EQ(LoadSubMicroImage(file.records, code), 0u);
    EXPECT_TRUE(std::all_of(code.begin(), code.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace
}  // namespace tarvel
