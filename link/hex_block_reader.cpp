#include "link/hex_block_reader.h"

#include <algorithm>
#include <optional>

#include "link/checksum.h"
#include "link/frames.h"

namespace tarvel {
namespace {

// Block frame layout, all fields high byte first.
constexpr std::size_t kUpperAt = 3;
constexpr std::size_t kLowerAt = 5;
constexpr std::size_t kLengthAt = 7;
constexpr std::size_t kDataAt = 11;

using BlockBuffer = std::span<std::uint8_t, kBlockBufferSize>;

void put16(BlockBuffer block, std::size_t at, std::uint32_t value) {
    block[at] = static_cast<std::uint8_t>(value >> 8);
    block[at + 1] = static_cast<std::uint8_t>(value);
}

// The loader takes 32-bit length and CRC fields whose upper halves are always zero.
void put32(BlockBuffer block, std::size_t at, std::uint32_t value) {
    put16(block, at, value >> 16);
    put16(block, at + 2, value);
}

// One block being assembled: its base address and N, the span of address space it covers.
struct Assembly {
    BlockBuffer block;
    std::uint16_t base = 0;
    std::size_t length = 0;
};

// Places a data record in the block; false when it lies outside the block's 4096-byte
// window and must start the next block instead.
bool addData(Assembly& a, const HexRecord& record, std::uint32_t upperAddress) {
    if (record.count == 0) return true;  // carries no byte, so it neither opens nor ends a block
    if (a.length == 0) {
        a.base = record.address;
        put16(a.block, kUpperAt, upperAddress);
        put16(a.block, kLowerAt, record.address);
    }
    // An address below the base wraps to a huge distance, which closes the block. The sum
    // is taken in 64 bits so that such a distance cannot wrap back into the window.
    auto distance = static_cast<std::uint32_t>(int{record.address} - int{a.base});
    std::uint64_t end = std::uint64_t{distance} + record.count;
    if (end > kMaxBlockData) return false;
    std::copy_n(record.data.begin(), record.count, a.block.begin() + kDataAt + distance);
    // A record placed before the current end must not cut off bytes already in the block.
    a.length = std::max(a.length, static_cast<std::size_t>(end));
    return true;
}

BlockOutcome finish(const Assembly& a, BlockOutcome outcome) {
    if (a.length == 0) return outcome;
    put32(a.block, kLengthAt, static_cast<std::uint32_t>(a.length));
    std::uint16_t crc =
        blockCrc16(std::span<const std::uint8_t>(a.block).subspan(kDataAt, a.length));
    put32(a.block, kDataAt + a.length, crc);
    return outcome == BlockEndNothingPending ? BlockLastReady : outcome;
}

}  // namespace

bool ReadHexRecord(RecordSource& file, BlockReaderState& state, HexRecord& record) {
    state.recordStart = file.position();
    return file.next(record) == HexStatus::Ok;
}

std::size_t LoadSubMicroImage(RecordSource& file, std::span<std::uint8_t, kCodeBufferSize> code) {
    std::size_t size = 0;
    HexRecord record;
    for (;;) {
        HexStatus status = file.next(record);
        // A file that simply runs out of records keeps what it gave; a broken record makes
        // the whole image unusable, so that a damaged file is never flashed in part.
        if (status == HexStatus::EndOfFile) return size;
        if (status != HexStatus::Ok) return 0;
        if (record.type == RecordType::EndOfFile) return size;
        if (record.type != RecordType::Data) continue;  // extended addresses play no part here
        std::size_t end = std::size_t{record.address} + record.count;
        if (end > kCodeBufferSize) return 0;
        std::copy_n(record.data.begin(), record.count, code.begin() + record.address);
        size = std::max(size, end);
    }
}

BlockOutcome BuildFirmwareBlock(RecordSource& file, BlockReaderState& state,
                                std::span<std::uint8_t, kBlockBufferSize> block) {
    block[0] = 0x03;
    block[1] = 0x10;
    block[2] = 0xED;
    Assembly a{block};
    HexRecord record;
    // Without a record (bad character, bad checksum, end of file without an end record)
    // a pending partial block is neither finished nor sent.
    while (ReadHexRecord(file, state, record)) {
        switch (record.type) {
            case RecordType::Data:
                if (!addData(a, record, state.upperAddress)) {
                    file.repeatLast();  // read again as the next block's first record
                    return finish(a, BlockReadyMoreFollows);
                }
                break;
            case RecordType::ExtendedLinearAddress: {
                // Without its two bytes the addresses that follow are unknown.
                std::optional<std::uint32_t> upper = upperAddressOf(record);
                if (!upper) return BlockNothingToSend;
                if (*upper == state.upperAddress) break;
                state.upperAddress = *upper;
                if (a.length != 0) return finish(a, BlockReadyMoreFollows);
                break;
            }
            case RecordType::EndOfFile:
                return finish(a, BlockEndNothingPending);
            default:
                break;
        }
    }
    return BlockNothingToSend;
}

std::size_t blockDataLength(std::span<const std::uint8_t, kBlockBufferSize> block) {
    return std::size_t{block[kLengthAt + 2]} << 8 | block[kLengthAt + 3];
}

}  // namespace tarvel
