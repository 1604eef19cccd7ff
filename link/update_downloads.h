#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/byte_reader.h"
#include "image/image_kind.h"
#include "image/image_reading.h"
#include "image/record_source.h"
#include "link/edid_programming.h"
#include "link/frames.h"
#include "link/hex_block_reader.h"
#include "link/result_codes.h"
#include "link/update_session.h"

namespace tarvel {

// What an update sends of the image itself, built from the bytes the image's load read
// and identified, before any port opens. The three sequences send these frames and nothing else of
// the file, and `tarvel-flash plan` shows the same frames, so what the display receives is exactly
// the content that passed the check, even when the file changes or goes away during the erase.
//
// Main firmware keeps every FirmwareBlockFrame in memory: about the image's data plus 15
// bytes per block (a 1 MiB image holds 1.03 MiB). An image whose blocks would need more
// than kMaxHeldDownloadBytes is refused as unusable instead.

inline constexpr std::size_t kMaxHeldDownloadBytes = RecordLog::kMaxBytes;

// One call of BuildFirmwareBlock during the download: the frame it assembled (none when
// it met the end record with nothing pending) and where the reading stood after it, which
// moves the progress bar.
struct FirmwareBlockCall {
    std::size_t frameAt = 0;
    std::size_t frameLength = 0;  // 0: this call gave no block
    std::uint64_t filePosition = 0;
};

struct UpdateDownloads {
    ImageKind kind = Unidentified;

    // Main firmware: the frames back to back, and the calls that built them, in order.
    Bytes firmwareFrames;
    std::vector<FirmwareBlockCall> blockCalls;
    std::uint64_t fileSize = 0;
    BlockOutcome lastOutcome = BlockNothingToSend;

    // Sub-micro, MCU-board and EDID images: the image size (the sub-micro reader's size,
    // or 128 or 256 EDID bytes), its 134-byte block downloads in order and, for sub-micro
    // and MCU-board images, the write-flash frame.
    std::size_t imageSize = 0;
    std::vector<Bytes> blockDownloads;
    Bytes writeFlash;
    Bytes stampedEdid;  // EDID images: the bytes sent, after stamping

    std::span<const std::uint8_t> frameOf(const FirmwareBlockCall& call) const {
        return std::span<const std::uint8_t>(firmwareFrames)
            .subspan(call.frameAt, call.frameLength);
    }
    std::size_t firmwareBlockCount() const;
    // Every frame of the data phase back to back, in the order the update sends them.
    Bytes dataPhase() const;
};

struct DownloadsOutcome {
    UpdateDownloads downloads;
    UpdateResult failure = 0;  // 0 when the image is good to send
    std::string reason;        // for people, when it is not

    bool ok() const { return failure == 0; }
};

// The downloads of an image of the given kind, read from the file's start. A file the
// update cannot send whole is refused here, before anything reaches the display: a HEX
// error in main firmware gives ResultUpdateFailed, an unusable image (no data, data beyond
// the 32 KB a sub-micro controller holds, an EDID dump without 256 byte tokens and a
// header, or blocks too large to hold) ResultOpenFileFailed. A kind without a sequence of
// its own gives no downloads and no failure: the main sequence ends for it at the choice of
// the ISP image.
DownloadsOutcome buildDownloads(ImageKind kind, ByteReader& file, const EdidStamp& stamp);
// The same from what a load kept of the file it checked.
DownloadsOutcome buildDownloads(ImageKind kind, const CheckedContent& content,
                                const EdidStamp& stamp);
// The same for the session's image, from what its load checked, and its EDID stamp; an
// image never loaded is read from its file, and a file that cannot be opened gives
// ResultOpenFileFailed.
DownloadsOutcome buildDownloads(const UpdateSession& session);

// Why the update's HEX reader refuses a main firmware or sub-micro image, for people
// (line numbers count from 1, where the records come from a file).
std::string explainReadFailure(ImageKind kind, RecordSource& file);

}  // namespace tarvel
