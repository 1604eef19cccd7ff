#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/byte_reader.h"
#include "image/intel_hex.h"
#include "image/record_source.h"

namespace tarvel {

// The update's own reading of a HEX image: the records the load kept of it, or those the
// same record decoder as the loader's gives from a file, read through their own position.

inline constexpr std::size_t kCodeBufferSize = 32768;
inline constexpr std::size_t kBlockBufferSize = 4111;

// State kept between BuildFirmwareBlock calls of one download.
struct BlockReaderState {
    std::uint32_t upperAddress = 0;  // from the last type 4 record
    std::uint64_t recordStart = 0;   // where the last ReadHexRecord began
};

// Reads one record, remembering where it began; false when there is none.
bool ReadHexRecord(RecordSource& file, BlockReaderState& state, HexRecord& record);

// Fills the 32 KB code buffer (pre-filled with 0xFF by the caller); returns the size,
// 0 meaning unusable.
std::size_t LoadSubMicroImage(RecordSource& file, std::span<std::uint8_t, kCodeBufferSize> code);

enum BlockOutcome : std::uint8_t {
    BlockNothingToSend = 0,  // reading failed
    BlockReadyMoreFollows = 1,
    BlockEndNothingPending = 2,
    BlockLastReady = 3,
};

// Assembles one FirmwareBlockFrame into the block buffer (pre-filled with 0xFF by the
// caller). For outcomes 1 and 3 the frame is 15 + N bytes, N at offsets 9 and 10.
BlockOutcome BuildFirmwareBlock(RecordSource& file, BlockReaderState& state,
                                std::span<std::uint8_t, kBlockBufferSize> block);

// N of an assembled block (offsets 9 and 10, high byte first).
std::size_t blockDataLength(std::span<const std::uint8_t, kBlockBufferSize> block);

}  // namespace tarvel
