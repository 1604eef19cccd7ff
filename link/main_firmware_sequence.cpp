#include "link/hex_block_reader.h"
#include "link/isp_images.h"
#include "link/update_worker.h"
#include "link/worker_context.h"

namespace tarvel {
namespace {
constexpr Millis kAfterUpdateModePause{500};
constexpr Millis kSyncPause{100};
constexpr Millis kAfterStayPause{500};
constexpr Millis kVcomBeforeIspPause{1000};
constexpr Millis kVcomAfterPurgePause{200};
constexpr Millis kRefusedRecordPause{5000};
constexpr Millis kAfterRefusalPurgePause{200};
constexpr Millis kAfterIspPause{500};
constexpr Millis kEraseHalfWaitA{3000};
constexpr Millis kEraseHalfWaitOther{1000};
constexpr Millis kBeforeRestartPause{500};

constexpr std::size_t kLongSyncAnswerSize = 100;
constexpr int kIspRecordAttempts = 3;
constexpr int kMaxBlockAllowance = 3;

constexpr std::uint32_t kIspTimeout = 5000, kIspTimeoutVcom = 20000;
constexpr std::uint32_t kEraseTimeout = 24000;
constexpr std::uint32_t kBlockTimeout = 2000, kBlockTimeoutVcom = 40000;

constexpr const char* kIspStatus = "Download ISP code...";
constexpr const char* kEraseStatus = "Erase flash...";
constexpr const char* kFirmwareStatus = "Download firmware code...";
constexpr const char* kRestartStatus = "Resset system...";

enum class IspOutcome { Sent, Refused, Failed };

Millis eraseHalfWaitFor(ImageKind kind) {
    return kind == MainFirmwareA ? kEraseHalfWaitA : kEraseHalfWaitOther;
}

std::span<const std::uint8_t> ispImageFor(ImageKind kind) {
    if (kind == MainFirmwareA) return IspImageB();
    if (kind == MainFirmwareB) return IspImageA();
    return {};
}

// Sync, stay in the loader, and get ready to send the ISP code.
void syncWithLoader(WorkerContext& c) {
    c.purge();
    c.write(loader::sync());
    c.pause(kSyncPause);
    c.read(c.session.longSyncAnswer ? kLongSyncAnswerSize : 3);
    c.purge();
    c.progress.step();
    c.write(loader::stay());
    c.read(3);
    c.pause(kAfterStayPause);
    c.progress.step();
    c.status(kIspStatus);
    c.setReadTotalConstant(c.vcom() ? kIspTimeoutVcom : kIspTimeout);
}

void settleBeforeIsp(WorkerContext& c) {
    if (c.vcom()) c.pause(kVcomBeforeIspPause);
    c.purge();
    if (c.vcom()) c.pause(kVcomAfterPurgePause);
}

// Each record gets three attempts; a record refused with NAK on the last one sends the
// whole sequence back to the sync frame.
IspOutcome sendIspImage(WorkerContext& c, std::span<const std::uint8_t> image) {
    std::size_t offset = 0;
    for (std::size_t number = 1; offset < image.size(); ++number) {
        const std::size_t length = image[offset];
        if (length == 0 || offset + length > image.size()) return IspOutcome::Failed;
        auto record = image.subspan(offset, length);
        bool acked = false;
        bool lastWasNak = false;
        for (int attempt = 0; attempt < kIspRecordAttempts && !acked; ++attempt) {
            c.purge();  // a late answer to an earlier record is not this record's answer
            c.write(record);
            auto answer = c.read(3);
            acked = isAck(answer);
            lastWasNak = isNak(answer);
            if (!acked && answer.size() == 3) {
                // The loader refused the record: give it time to recover.
                c.pause(kRefusedRecordPause);
                c.purge();
                c.pause(kAfterRefusalPurgePause);
            }
        }
        if (!acked) {
            c.noteFailure("ISP record", kIspRecordAttempts, number);
            return lastWasNak ? IspOutcome::Refused : IspOutcome::Failed;
        }
        offset += length;
    }
    return IspOutcome::Sent;
}

// The ISP download with its restarts from the sync frame; false means the failure ending.
bool downloadIsp(WorkerContext& c) {
    for (int restarts = 0;; ++restarts) {
        syncWithLoader(c);
        auto image = ispImageFor(c.kind());
        if (image.empty()) return false;
        settleBeforeIsp(c);
        IspOutcome outcome = sendIspImage(c, image);
        if (outcome == IspOutcome::Sent) return true;
        if (outcome == IspOutcome::Failed || restarts == kMaxIspRestarts) return false;
    }
}

bool finishIspAndErase(WorkerContext& c) {
    c.progress.step();
    if (!c.sendExpectingAck(loader::endOfIsp())) {
        c.noteFailure("end-of-ISP frame", 1);
        return false;
    }
    c.pause(kAfterIspPause);
    c.progress.step();
    c.purge();
    if (!c.beginFlashChange()) return false;
    if (c.kind() == MainFirmwareB) {
        c.write(loader::eraseInfo());
        if (!isEraseInfoAnswer(c.read(5))) {
            c.noteFailure("erase-information frame", 1);
            return false;
        }
    }
    c.status(kEraseStatus);
    if (c.kind() != MainFirmwareB) c.setReadTotalConstant(kEraseTimeout);
    c.write(loader::erase());
    const Millis halfWait = eraseHalfWaitFor(c.kind());
    c.pause(halfWait);
    c.progress.step();
    c.pause(halfWait);
    c.progress.step();
    if (isAck(c.read(3))) return true;
    c.noteFailure("erase frame", 1);
    return false;
}

// The block's address: upper and lower half, high byte first, after the 03 10 ED head.
std::uint32_t blockAddressOf(std::span<const std::uint8_t> frame) {
    return std::uint32_t{frame[3]} << 24 | std::uint32_t{frame[4]} << 16 |
           std::uint32_t{frame[5]} << 8 | frame[6];
}

// One block, with the attempt allowance that NAK answers raise for the rest of the run.
bool sendFirmwareBlock(WorkerContext& c, std::span<const std::uint8_t> frame, int& allowance,
                       std::size_t number) {
    int attempts = 0;
    do {
        // A late answer to the previous block must not pass for this block's answer: it
        // would hide a refused block and end the download as a success.
        c.purge();
        c.write(frame);
        auto answer = c.read(3);
        if (isAck(answer)) return true;
        ++attempts;
        if (isNak(answer) && allowance < kMaxBlockAllowance) ++allowance;
    } while (attempts < allowance);
    c.noteFailure("firmware block", attempts, number, blockAddressOf(frame));
    return false;
}

// The bar moves towards the share of the file read when the block was assembled.
void stepTowardsFilePosition(WorkerContext& c, std::uint64_t position) {
    const std::uint64_t size = c.downloads.fileSize;
    if (size == 0) return;
    c.progress.stepBelow(static_cast<long long>(position * 89 / size) + 10);
}

// The checked blocks, in the order they were read; false means the failure ending.
bool downloadFirmware(WorkerContext& c) {
    int allowance = 1;
    std::size_t number = 0;
    for (const FirmwareBlockCall& call : c.downloads.blockCalls) {
        if (call.frameLength != 0 &&
            !sendFirmwareBlock(c, c.downloads.frameOf(call), allowance, ++number))
            return false;
        stepTowardsFilePosition(c, call.filePosition);
    }
    return c.downloads.lastOutcome != BlockNothingToSend;
}
}  // namespace

UpdateResult runMainFirmwareSequence(WorkerContext& c) {
    if (!c.openPort(UpdateLink | UseConfiguredRate)) return c.result;
    if (!c.requestUpdateMode()) return c.result;
    c.pause(kAfterUpdateModePause);
    if (!downloadIsp(c) || !finishIspAndErase(c)) return c.failureEnding();

    c.progress.step();
    c.status(kFirmwareStatus);
    c.setReadTotalConstant(c.vcom() ? kBlockTimeoutVcom : kBlockTimeout);
    if (!downloadFirmware(c)) return c.failureEnding();

    c.status(kRestartStatus);
    c.pause(kBeforeRestartPause);
    if (!c.leaveLoader(loader::restart(), 3)) return c.failureEnding();
    return c.successEnding();
}

PauseSchedule mainFirmwareSequencePauses(const UpdateSession& session,
                                         const UpdateDownloads& downloads) {
    Millis isp = kAfterIspPause;
    if (session.vcomMode != 0) isp += kVcomBeforeIspPause + kVcomAfterPurgePause;
    return {{"", WorkerContext::openingPauses(session) + kAfterUpdateModePause + kSyncPause +
                     kAfterStayPause},
            {kIspStatus, isp},
            {kEraseStatus, 2 * eraseHalfWaitFor(downloads.kind)},
            {kFirmwareStatus, Millis{0}},
            {kRestartStatus, kBeforeRestartPause}};
}

}  // namespace tarvel
