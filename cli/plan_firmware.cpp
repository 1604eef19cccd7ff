#include <array>

#include "cli/plan.h"
#include "link/hex_block_reader.h"

namespace tarvel::cli {
namespace {

const char* outcomeName(BlockOutcome outcome) {
    switch (outcome) {
        case BlockNothingToSend:
            return "nothing to send, reading failed";
        case BlockReadyMoreFollows:
            return "block ready, more follows";
        case BlockEndNothingPending:
            return "end record, nothing pending";
        case BlockLastReady:
            return "last block ready";
    }
    return "unknown";
}

unsigned be16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return unsigned{bytes[at]} << 8 | bytes[at + 1];
}

nlohmann::json blockEntry(std::span<const std::uint8_t> frame, std::size_t length) {
    // Address and CRC are carried high byte first; the CRC's upper half is always zero.
    return {{"upper", be16(frame, 3)},
            {"lower", be16(frame, 5)},
            {"length", length},
            {"crc", be16(frame, 11 + length + 2)}};
}

}  // namespace

Plan planMainFirmware(ByteReader& file) {
    Plan plan;
    BlockReaderState state;  // upper address 0 at the start of the download
    std::array<std::uint8_t, kBlockBufferSize> block;
    auto blocks = nlohmann::json::array();
    BlockOutcome outcome;
    do {
        block.fill(0xFF);
        outcome = BuildFirmwareBlock(file, state, block);
        if (outcome != BlockReadyMoreFollows && outcome != BlockLastReady) break;
        std::size_t length = blockDataLength(block);
        std::span<const std::uint8_t> frame(block.data(), kBlockFrameOverhead + length);
        blocks.push_back(blockEntry(frame, length));
        plan.frames.insert(plan.frames.end(), frame.begin(), frame.end());
    } while (outcome == BlockReadyMoreFollows);

    plan.report["blocks"] = blocks;
    plan.report["lastOutcome"] = outcome;
    plan.report["lastOutcomeName"] = outcomeName(outcome);
    plan.report["frameBytes"] = plan.frames.size();
    if (outcome == BlockNothingToSend)
        plan.error = describeFirmwareReadFailure(file);
    else if (blocks.empty())
        // The display's flash is erased before the first block: an image without data
        // would leave it empty.
        plan.error = "the file holds no data before its end-of-file record";
    return plan;
}

}  // namespace tarvel::cli
