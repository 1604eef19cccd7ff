// The update's HEX reading on arbitrary bytes: the record decoder, BuildFirmwareBlock to
// the end of the file and LoadSubMicroImage. The buffers are heap blocks of exactly the
// worker's sizes, so a byte written outside them is an AddressSanitizer report.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "image/byte_reader.h"
#include "image/intel_hex.h"
#include "link/checksum.h"
#include "link/frames.h"
#include "link/hex_block_reader.h"
#include "link/update_downloads.h"
#include "tests/support/hex_fixtures.h"

namespace {
using namespace tarvel;

// What a plain pass of the decoder sees: the valid records up to the first failure.
struct RecordPass {
    std::size_t records = 0;
    bool endRecordReached = false;  // a type 1 record came before any failure
    std::size_t subMicroSize = 0;   // highest data end up to the end record, 0 if unusable
};

std::string encodeRecord(const HexRecord& r) {
    return test::hexRecord({static_cast<std::uint8_t>(r.type), r.address,
                            std::vector<std::uint8_t>(r.data.begin(), r.data.begin() + r.count)});
}

// A decoded record written out again decodes to the same record.
void checkRoundTrip(const HexRecord& record) {
    std::string text = encodeRecord(record);
    auto again = ByteReader::fromBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    HexRecord copy;
    FUZZ_CHECK(decodeHexRecord(*again, copy) == HexStatus::Ok, "a re-encoded record decodes");
    FUZZ_CHECK(
        copy.count == record.count && copy.address == record.address && copy.type == record.type &&
            std::equal(copy.data.begin(), copy.data.begin() + copy.count, record.data.begin()),
        "a re-encoded record decodes to the same fields");
}

RecordPass passRecords(std::span<const std::uint8_t> bytes) {
    auto in = ByteReader::fromBytes(bytes);
    RecordPass pass;
    bool subMicroDone = false, blocksDone = false;
    HexRecord record;
    for (;;) {
        std::uint64_t before = in->position();
        HexStatus status = decodeHexRecord(*in, record);
        if (status != HexStatus::Ok) {
            if (!subMicroDone && status != HexStatus::EndOfFile) pass.subMicroSize = 0;
            break;
        }
        FUZZ_CHECK(in->position() > before, "a record takes at least one byte");
        ++pass.records;
        checkRoundTrip(record);
        if (record.type == RecordType::EndOfFile) {
            pass.endRecordReached = !blocksDone;
            break;
        }
        // The block reader gives up on a linear address record too short to carry one.
        if (record.type == RecordType::ExtendedLinearAddress && record.count < 2) blocksDone = true;
        if (record.type == RecordType::Data && !subMicroDone) {
            std::size_t end = std::size_t{record.address} + record.count;
            if (end > kCodeBufferSize) {
                pass.subMicroSize = 0;
                subMicroDone = true;
            } else {
                pass.subMicroSize = std::max(pass.subMicroSize, end);
            }
        }
        if (blocksDone && subMicroDone) break;
    }
    return pass;
}

void checkBlock(const std::vector<std::uint8_t>& block) {
    auto frame = std::span<const std::uint8_t, kBlockBufferSize>(block.data(), kBlockBufferSize);
    std::size_t n = blockDataLength(frame);
    FUZZ_CHECK(n >= 1 && n <= kMaxBlockData, "a block carries 1 to 4096 bytes");
    FUZZ_CHECK(block[0] == 0x03 && block[1] == 0x10 && block[2] == 0xED, "block frame head");
    FUZZ_CHECK(block[7] == 0 && block[8] == 0, "the length's upper half is zero");
    std::uint16_t crc = blockCrc16(frame.subspan(11, n));
    FUZZ_CHECK(block[11 + n] == 0 && block[12 + n] == 0 && block[13 + n] == (crc >> 8) &&
                   block[14 + n] == (crc & 0xFF),
               "the CRC behind the data is the data's");
    FUZZ_CHECK(std::all_of(block.begin() + 15 + n, block.end(), [](auto b) { return b == 0xFF; }),
               "nothing is written behind the frame");
}

// Returns how many blocks the download would send.
std::size_t checkBlocks(std::span<const std::uint8_t> bytes, const RecordPass& pass) {
    auto in = ByteReader::fromBytes(bytes);
    FileRecords records(*in);
    BlockReaderState state;
    std::vector<std::uint8_t> block(kBlockBufferSize);
    BlockOutcome outcome;
    std::size_t calls = 0, sent = 0;
    do {
        FUZZ_CHECK(++calls <= pass.records + 1, "every block consumes a record");
        std::fill(block.begin(), block.end(), 0xFF);
        outcome = BuildFirmwareBlock(
            records, state,
            std::span<std::uint8_t, kBlockBufferSize>(block.data(), kBlockBufferSize));
        FUZZ_CHECK(outcome <= BlockLastReady, "a known outcome");
        if (outcome == BlockReadyMoreFollows || outcome == BlockLastReady) {
            checkBlock(block);
            ++sent;
        }
    } while (outcome == BlockReadyMoreFollows);
    bool reachedEnd = outcome == BlockEndNothingPending || outcome == BlockLastReady;
    FUZZ_CHECK(reachedEnd == pass.endRecordReached,
               "the download ends well exactly when the end record is reached");
    return reachedEnd ? sent : 0;
}

// The update's check of the whole file passes a main firmware file exactly when its
// download would send at least one block and reach the end record, and a sub-micro file
// only when it has data: never is a display erased for a file that then fails or is empty.
void checkPrecheck(std::span<const std::uint8_t> bytes, std::size_t blocks, std::size_t subMicro) {
    UpdateSession session;
    session.settings.imageFolder = fuzz::scratchFolder();
    session.image.fileName = "precheck.hex";
    fuzz::writeScratchFile(session.image.fileName, bytes);
    session.image.kind = MainFirmwareA;
    FUZZ_CHECK(buildDownloads(session).ok() == (blocks > 0),
               "main firmware passes the check exactly when it sends a block and ends well");
    session.image.kind = SubMicroTqr;
    FUZZ_CHECK(!buildDownloads(session).ok() || subMicro > 0,
               "sub-micro images pass the check only with data");
}

// Returns the sub-micro image size.
std::size_t checkSubMicro(std::span<const std::uint8_t> bytes, const RecordPass& pass) {
    auto in = ByteReader::fromBytes(bytes);
    FileRecords records(*in);
    std::vector<std::uint8_t> code(kCodeBufferSize, 0xFF);
    std::size_t size = LoadSubMicroImage(
        records, std::span<std::uint8_t, kCodeBufferSize>(code.data(), kCodeBufferSize));
    FUZZ_CHECK(size <= kCodeBufferSize, "a sub-micro image fits the 32 KB buffer");
    FUZZ_CHECK(size == pass.subMicroSize, "the size is the highest data end, 0 if unusable");
    // An unusable image (size 0) is never sent, whatever the buffer holds.
    FUZZ_CHECK(size == 0 || std::all_of(code.begin() + static_cast<std::ptrdiff_t>(size),
                                        code.end(), [](auto b) { return b == 0xFF; }),
               "nothing is written at or beyond the size");
    return size;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    RecordPass pass = passRecords(bytes);
    const std::size_t blocks = checkBlocks(bytes, pass);
    const std::size_t subMicro = checkSubMicro(bytes, pass);
    checkPrecheck(bytes, blocks, subMicro);
    return 0;
}
