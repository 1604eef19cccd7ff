#include "link/update_downloads.h"

#include <array>
#include <cstdio>
#include <numeric>

#include "image/intel_hex.h"

namespace tarvel {
namespace {

DownloadsOutcome refused(UpdateResult failure, std::string reason) {
    DownloadsOutcome outcome;
    outcome.failure = failure;
    outcome.reason = std::move(reason);
    return outcome;
}

DownloadsOutcome tooLargeToHold() {
    return refused(ResultOpenFileFailed, "its blocks need more than " +
                                             std::to_string(kMaxHeldDownloadBytes >> 20) +
                                             " MiB, more than an update holds");
}

// The download loop of the main sequence, run here once: each block as the loader will
// receive it, and where the reading stood after each call.
DownloadsOutcome buildFirmwareBlocks(RecordSource& file, ImageKind kind) {
    DownloadsOutcome outcome;
    UpdateDownloads& d = outcome.downloads;
    d.kind = kind;
    d.fileSize = file.size();
    BlockReaderState state;  // upper address 0 at the start of the download
    std::array<std::uint8_t, kBlockBufferSize> block;
    do {
        block.fill(0xFF);
        d.lastOutcome = BuildFirmwareBlock(file, state, block);
        FirmwareBlockCall call{d.firmwareFrames.size(), 0, file.position()};
        if (d.lastOutcome == BlockReadyMoreFollows || d.lastOutcome == BlockLastReady) {
            call.frameLength = kBlockFrameOverhead + blockDataLength(block);
            d.firmwareFrames.insert(d.firmwareFrames.end(), block.begin(),
                                    block.begin() + static_cast<long>(call.frameLength));
        }
        d.blockCalls.push_back(call);
        if (d.firmwareFrames.size() + d.blockCalls.size() * sizeof(FirmwareBlockCall) >
            kMaxHeldDownloadBytes) {
            return tooLargeToHold();
        }
    } while (d.lastOutcome == BlockReadyMoreFollows);
    if (d.lastOutcome == BlockNothingToSend) {
        outcome.failure = ResultUpdateFailed;
        outcome.reason = explainReadFailure(kind, file);
    } else if (d.firmwareBlockCount() == 0) {
        // Erasing the display's flash for a file without data would leave it empty.
        outcome.failure = ResultOpenFileFailed;
        outcome.reason = explainReadFailure(kind, file);
    }
    return outcome;
}

DownloadsOutcome buildSubMicroDownloads(RecordSource& file, ImageKind kind) {
    std::array<std::uint8_t, kCodeBufferSize> code;
    code.fill(0xFF);  // the filler after the image data is sent and summed too
    const std::size_t size = LoadSubMicroImage(file, code);
    if (size == 0) return refused(ResultOpenFileFailed, explainReadFailure(kind, file));
    DownloadsOutcome outcome;
    UpdateDownloads& d = outcome.downloads;
    d.kind = kind;
    d.imageSize = size;
    std::size_t sent = 0;
    for (; sent < size; sent += kBlockDownloadPayload) {
        auto bytes =
            std::span<const std::uint8_t>(code).subspan(sent).first<kBlockDownloadPayload>();
        d.blockDownloads.push_back(
            makeBlockDownload(kSubMicroCode, static_cast<std::uint16_t>(sent), bytes));
    }
    // The count is the whole blocks sent, a multiple of 128; the sum runs over them all.
    const auto sum = std::accumulate(code.begin(), code.begin() + static_cast<long>(sent), 0u);
    d.writeFlash =
        makeWriteFlash(kind == McuBoard ? kWriteFlashMcu : kWriteFlashSubMicro,
                       static_cast<std::uint16_t>(sent), static_cast<std::uint16_t>(sum));
    return outcome;
}

// The EDID downloads of the buffer LoadEdidImage filled, size bytes of it.
DownloadsOutcome buildEdidDownloads(std::array<std::uint8_t, kEdidBufferSize>& edid,
                                    std::size_t size, ImageKind kind, const EdidStamp& stamp) {
    if (size == 0)
        return refused(ResultOpenFileFailed,
                       "the dump holds fewer than 256 two-digit byte tokens, or no EDID header "
                       "among them");
    stampEdid(edid, stamp);
    DownloadsOutcome outcome;
    UpdateDownloads& d = outcome.downloads;
    d.kind = kind;
    d.imageSize = size;
    d.stampedEdid.assign(edid.begin(), edid.begin() + static_cast<long>(size));
    const std::uint8_t sub = kind == DviEdid ? kDviEdidBlock : kVgaEdidBlock;
    for (std::size_t offset = 0; offset < size; offset += kBlockDownloadPayload) {
        auto bytes =
            std::span<const std::uint8_t>(edid).subspan(offset).first<kBlockDownloadPayload>();
        d.blockDownloads.push_back(
            makeBlockDownload(sub, static_cast<std::uint16_t>(offset), bytes));
    }
    return outcome;
}

// The reason, led by the line of the record found from `from` on where the lines are known.
std::string atLine(RecordSource& file, std::uint64_t from, const std::string& what) {
    const std::uint64_t line = file.lineOf(from);
    return line == 0 ? what : "line " + std::to_string(line) + ": " + what;
}

// The downloads of a kind with a sequence of its own, from the image's records or, for
// EDID dumps, the buffer the given reading fills.
template <typename ReadEdid>
DownloadsOutcome buildFromImage(ImageKind kind, RecordSource& records, ReadEdid readEdid,
                                const EdidStamp& stamp) {
    if (isEdid(kind)) {
        std::array<std::uint8_t, kEdidBufferSize> edid;
        edid.fill(0xFF);
        const std::size_t size = readEdid(edid);
        return buildEdidDownloads(edid, size, kind, stamp);
    }
    if (isSubMicroFamily(kind)) return buildSubMicroDownloads(records, kind);
    if (isMainFirmware(kind)) return buildFirmwareBlocks(records, kind);
    DownloadsOutcome none;
    none.downloads.kind = kind;
    return none;
}

}  // namespace

std::size_t UpdateDownloads::firmwareBlockCount() const {
    std::size_t blocks = 0;
    for (const FirmwareBlockCall& call : blockCalls) blocks += call.frameLength != 0;
    return blocks;
}

Bytes UpdateDownloads::dataPhase() const {
    Bytes all = firmwareFrames;
    for (const Bytes& frame : blockDownloads) all.insert(all.end(), frame.begin(), frame.end());
    all.insert(all.end(), writeFlash.begin(), writeFlash.end());
    return all;
}

DownloadsOutcome buildDownloads(ImageKind kind, ByteReader& file, const EdidStamp& stamp) {
    FileRecords records(file);
    return buildFromImage(
        kind, records, [&](auto& edid) { return LoadEdidImage(file, edid); }, stamp);
}

DownloadsOutcome buildDownloads(ImageKind kind, const CheckedContent& content,
                                const EdidStamp& stamp) {
    if (content.records.overflowed()) return tooLargeToHold();
    RecordLog::Reader records(content.records, content.fileSize);
    return buildFromImage(
        kind, records, [&](auto& edid) { return LoadEdidImage(content.edid, edid); }, stamp);
}

DownloadsOutcome buildDownloads(const UpdateSession& session) {
    const ImageKind kind = session.image.kind;
    // A kind without a sequence of its own ends at the choice of the ISP image, before its
    // file would ever be read: that ending is the same whether the file is there or not.
    if (!isEdid(kind) && !isSubMicroFamily(kind) && !isMainFirmware(kind)) {
        DownloadsOutcome none;
        none.downloads.kind = kind;
        return none;
    }
    // What the load checked; only an image that was never loaded (its kind set by hand) is
    // read from its file here.
    const EdidStamp stamp{session.edidYearIndex, session.edidWeek, session.edidSerialText};
    if (session.image.content) return buildDownloads(kind, *session.image.content, stamp);
    auto file = ByteReader::openFile(session.imagePath());
    if (!file) return refused(ResultOpenFileFailed, "cannot be opened");
    return buildDownloads(kind, *file, stamp);
}

std::string explainReadFailure(ImageKind kind, RecordSource& file) {
    const bool subMicro = isSubMicroFamily(kind);
    file.restart();
    HexRecord record;
    for (;;) {
        const std::uint64_t start = file.position();
        const HexStatus status = file.next(record);
        if (status == HexStatus::EndOfFile)
            return subMicro ? "the image holds no data"
                            : "the file ends without an end-of-file record";
        if (status != HexStatus::Ok) return atLine(file, start, describeHexStatus(status));
        if (record.type == RecordType::EndOfFile)
            return subMicro ? "the image holds no data"
                            : "the file holds no data before its end-of-file record";
        if (!subMicro && record.type == RecordType::ExtendedLinearAddress &&
            !upperAddressOf(record))
            return atLine(file, start, "extended linear address record holds fewer than two bytes");
        const std::size_t end = std::size_t{record.address} + record.count;
        if (subMicro && record.type == RecordType::Data && end > kCodeBufferSize) {
            char text[96];
            std::snprintf(text, sizeof text,
                          "data record ends at 0x%zX, above the 32 KB code buffer", end);
            return atLine(file, start, text);
        }
    }
}

}  // namespace tarvel
