#include "link/image_precheck.h"

#include <array>
#include <memory>

#include "image/byte_reader.h"
#include "image/hex_record.h"
#include "link/edid_image.h"
#include "link/hex_block_reader.h"

namespace tarvel {
namespace {

// Why the HEX reading stopped at the record that began at the given position.
std::string describeFailureAt(ByteReader& file, std::uint64_t recordStart) {
    file.seek(recordStart);
    HexRecord record;
    HexStatus status = decodeHexRecord(file, record);
    std::string why =
        status == HexStatus::EndOfFile ? "no end-of-file record" : describeHexStatus(status);
    return why + " (record starting at byte " + std::to_string(recordStart) + ")";
}

PrecheckOutcome precheckMainFirmware(ByteReader& file) {
    BlockReaderState state;
    std::array<std::uint8_t, kBlockBufferSize> block;
    BlockOutcome outcome;
    std::size_t blocks = 0;
    do {
        block.fill(0xFF);
        outcome = BuildFirmwareBlock(file, state, block);
        blocks += outcome == BlockReadyMoreFollows || outcome == BlockLastReady;
    } while (outcome == BlockReadyMoreFollows);
    if (outcome == BlockNothingToSend)
        return {ResultUpdateFailed, describeFailureAt(file, state.recordStart)};
    // Erasing the display's flash for a file without data would leave it empty.
    if (blocks == 0) return {ResultOpenFileFailed, "no data records"};
    return {};
}

// The sub-micro reader stops quietly at a damaged record and would send what it had
// read so far: a damaged record makes the file unusable here instead.
PrecheckOutcome precheckSubMicro(ByteReader& file) {
    std::array<std::uint8_t, kCodeBufferSize> code;
    code.fill(0xFF);
    if (LoadSubMicroImage(file, code) == 0)
        return {ResultOpenFileFailed, "no data, or data beyond the 32 KB the display holds"};
    file.seek(0);
    BlockReaderState state;
    HexRecord record;
    while (ReadHexRecord(file, state, record))
        if (record.type == 1) return {};
    file.seek(state.recordStart);
    HexStatus status = decodeHexRecord(file, record);
    if (status == HexStatus::EndOfFile) return {};
    return {ResultOpenFileFailed, describeFailureAt(file, state.recordStart)};
}

PrecheckOutcome precheckEdid(ByteReader& file) {
    std::array<std::uint8_t, kEdidBufferSize> edid;
    edid.fill(0xFF);
    if (LoadEdidImage(file, edid) != 0) return {};
    return {ResultOpenFileFailed, "fewer than 256 byte tokens, or no EDID header among them"};
}
}  // namespace

PrecheckOutcome precheckImage(const UpdateSession& session) {
    const std::uint8_t kind = session.image.kind;
    // A kind without a sequence of its own ends at the choice of the ISP image, before
    // its file is ever read: that ending is the same whether the file is there or not.
    if (!isEdid(kind) && !isSubMicroFamily(kind) && !isMainFirmware(kind)) return {};
    const std::string path = session.imagePath();
    auto file = ByteReader::openFile(path);
    if (!file) return {ResultOpenFileFailed, "cannot open " + path};
    PrecheckOutcome outcome;
    if (isEdid(kind))
        outcome = precheckEdid(*file);
    else if (isSubMicroFamily(kind))
        outcome = precheckSubMicro(*file);
    else
        outcome = precheckMainFirmware(*file);
    if (!outcome.ok()) outcome.reason = path + ": " + outcome.reason;
    return outcome;
}

}  // namespace tarvel
