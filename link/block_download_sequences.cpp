// The two sequences that send an image in 134-byte block downloads: the sub-micro sequence
// (sub-micro and MCU-board code, then the flash write) and the EDID sequence.
#include <array>

#include "link/worker_context.h"

namespace tarvel {
namespace {
constexpr Millis kAnswerTailPause{500};
constexpr Millis kPollPause{200};
constexpr Millis kEdidAfterUpdateModePause{500};
constexpr std::uint32_t kFinishTimeout = 1000;
constexpr std::size_t kPollBytesPerStep = 1038;  // the flash write's pace, per 5 polls
constexpr int kExtraPolls = 20;
constexpr const char* kCodeStatus = "Download ISP ...";
constexpr const char* kWriteFlashStatus = "Write flash ...";
constexpr const char* kEdidStatus = "Download EDID ...";

// Reads return at once with what is buffered while the display writes its flash.
constexpr SerialTimeouts kImmediateReads{kImmediateRead, 0, 0, 0, 0};

// The checked block downloads in order, the bar moving towards 10 + 20 × the share sent.
bool sendBlockDownloads(WorkerContext& c, const char* name) {
    const std::size_t size = c.downloads.imageSize;
    std::size_t sent = 0;
    for (const Bytes& frame : c.downloads.blockDownloads) {
        const std::size_t number = sent / kBlockDownloadPayload + 1;
        if (!c.sendBlockDownload(frame, name, number, static_cast<std::uint32_t>(sent)))
            return false;
        sent += kBlockDownloadPayload;
        c.progress.stepBelow(static_cast<long long>(sent * 20 / size) + 10);
    }
    return true;
}

// Waits for the second ACK that ends the flash write, moving the bar meanwhile.
bool awaitFlashWritten(WorkerContext& c, std::size_t size) {
    const long long polls = static_cast<long long>(size / kPollBytesPerStep) * 5;
    auto pollStep = [&](long long i) {
        if (polls > 0) c.progress.stepBelow(i * 70 / polls + 30);
    };
    for (long long i = 0; i < polls + kExtraPolls; ++i) {
        auto first = c.read(1);
        if (first.size() == 1) {
            std::array<std::uint8_t, 3> answer{first[0], 0, 0};
            c.pause(kAnswerTailPause);
            auto tail = c.read(2);
            std::copy(tail.begin(), tail.end(), answer.begin() + 1);
            if (isAck(std::span(answer).first(1 + tail.size()))) return true;
            UpdateFailure& f = c.noteFailure("write-flash frame (end of the flash write)", 1);
            f.answer.assign(answer.begin(),
                            answer.begin() + static_cast<std::ptrdiff_t>(1 + tail.size()));
            f.cause = isNak(f.answer) ? FailureCause::Refused : FailureCause::WrongAnswer;
            return false;
        }
        pollStep(i);
        c.pause(kPollPause);
        pollStep(i);
    }
    c.noteFailure("write-flash frame (end of the flash write)", 1).waitedMs =
        static_cast<std::uint32_t>((polls + kExtraPolls) * kPollPause.count());
    return false;
}
}  // namespace

UpdateResult runSubMicroSequence(WorkerContext& c) {
    if (!c.openPort(UpdateLink | UseConfiguredRate)) return c.result;
    if (!c.requestUpdateMode()) return c.result;

    c.status(kCodeStatus);
    if (!sendBlockDownloads(c, "code block")) return c.failureEnding();

    if (!c.beginFlashChange()) return c.failureEnding();
    c.status(kWriteFlashStatus);
    if (!c.sendExpectingAck(c.downloads.writeFlash)) {
        c.noteFailure("write-flash frame", 1);
        return c.failureEnding();
    }

    c.setTimeouts(kImmediateReads);
    if (!awaitFlashWritten(c, c.downloads.imageSize)) return c.failureEnding();

    if (c.kind() != McuBoard) {
        SerialTimeouts finish = kImmediateReads;
        finish.readTotalConstant = kFinishTimeout;
        c.setTimeouts(finish);
        c.write(loader::finishSubMicro());
        c.read(3);
    }
    return c.successEnding();
}

UpdateResult runEdidSequence(WorkerContext& c) {
    if (!c.openPort(UpdateLink | UseConfiguredRate)) return c.result;
    if (!c.requestUpdateMode(kEdidAfterUpdateModePause)) return c.result;

    if (!c.beginFlashChange()) return c.failureEnding();
    c.status(kEdidStatus);
    if (!sendBlockDownloads(c, "EDID block")) return c.failureEnding();
    return c.successEnding();
}

// The flash write counts as the time the loader's pace gives it (five polls per 1038 bytes),
// and the pause after its answer.
PauseSchedule subMicroSequencePauses(const UpdateSession& session,
                                     const UpdateDownloads& downloads) {
    const auto flashWrite = Millis{static_cast<long long>(downloads.imageSize) * 5 *
                                   kPollPause.count() / static_cast<long long>(kPollBytesPerStep)};
    return {{"", WorkerContext::openingPauses(session)},
            {kCodeStatus, Millis{0}},
            {kWriteFlashStatus, flashWrite + kAnswerTailPause}};
}

PauseSchedule edidSequencePauses(const UpdateSession& session) {
    return {{"", WorkerContext::openingPauses(session, kEdidAfterUpdateModePause)},
            {kEdidStatus, Millis{0}}};
}

}  // namespace tarvel
