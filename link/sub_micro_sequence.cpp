#include <array>
#include <numeric>

#include "image/byte_reader.h"
#include "link/hex_block_reader.h"
#include "link/worker_context.h"

namespace tarvel {
namespace {
constexpr Millis kAnswerTailPause{500};
constexpr Millis kPollPause{200};
constexpr std::uint32_t kFinishTimeout = 1000;
constexpr std::size_t kPollBytesPerStep = 1038;  // the flash write's pace, per 5 polls
constexpr int kExtraPolls = 20;

// Reads return at once with what is buffered while the display writes its flash.
constexpr SerialTimeouts kImmediateReads{kImmediateRead, 0, 0, 0, 0};

bool downloadCode(WorkerContext& c, std::span<const std::uint8_t, kCodeBufferSize> code,
                  std::size_t size, std::size_t& sent) {
    for (sent = 0; sent < size;) {
        auto bytes = code.subspan(sent).first<kBlockDownloadPayload>();
        if (!c.sendBlockDownload(kSubMicroCode, sent, bytes)) return false;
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
            return isAck(std::span(answer).first(1 + tail.size()));
        }
        pollStep(i);
        c.pause(kPollPause);
        pollStep(i);
    }
    return false;
}
}  // namespace

UpdateResult runSubMicroSequence(WorkerContext& c) {
    if (!c.openPort(UpdateLink | UseConfiguredRate)) return c.result;
    std::array<std::uint8_t, kCodeBufferSize> code;
    code.fill(0xFF);
    std::size_t size = 0;
    if (auto file = ByteReader::openFile(c.session.imagePath()))
        size = LoadSubMicroImage(*file, code);
    if (size == 0) {
        c.result = ResultOpenFileFailed;
        return c.failureEnding();
    }
    if (!c.requestUpdateMode()) return c.result;

    c.status("Download ISP ...");
    std::size_t sent = 0;
    if (!downloadCode(c, code, size, sent)) return c.failureEnding();

    c.status("Write flash ...");
    const std::uint8_t sub = c.kind() == McuBoard ? kWriteFlashMcu : kWriteFlashSubMicro;
    const auto sum = std::accumulate(code.begin(), code.begin() + static_cast<long>(sent), 0u);
    if (!c.sendExpectingAck(
            makeWriteFlash(sub, static_cast<std::uint16_t>(sent), static_cast<std::uint16_t>(sum))))
        return c.failureEnding();

    c.setTimeouts(kImmediateReads);
    if (!awaitFlashWritten(c, size)) return c.failureEnding();

    if (c.kind() != McuBoard) {
        SerialTimeouts finish = kImmediateReads;
        finish.readTotalConstant = kFinishTimeout;
        c.setTimeouts(finish);
        c.write(loader::finishSubMicro());
        c.read(3);
    }
    return c.successEnding();
}

}  // namespace tarvel
