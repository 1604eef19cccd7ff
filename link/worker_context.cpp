#include "link/worker_context.h"

#include "link/open_link.h"

namespace tarvel {
namespace {
constexpr Millis kReopenPause{10};
constexpr std::size_t kUpdateModeAnswerSize = 8;
constexpr Millis kAfterRtpPause{500};
constexpr std::uint8_t kBroadcastAddress = 0x00;
}  // namespace

bool WorkerContext::openPort(std::uint8_t mode) {
    port_ = OpenLink(mode, session, opener_, clock).port;
    return port_ != nullptr;
}

bool WorkerContext::requestUpdateMode(Millis pauseAfterRequest) {
    write(makeControlSet("URT", 0));
    read(kUpdateModeAnswerSize);
    // Only the EDID sequence pauses here; the others go straight on.
    if (pauseAfterRequest > Millis{0}) pause(pauseAfterRequest);
    if (session.settings.baudIndex == 0) return true;
    // The display's loader always talks at 115200, whatever rate reached its control side.
    closePort();
    pause(kReopenPause);
    return openPort(UpdateLink);
}

std::span<const std::uint8_t> WorkerContext::read(std::size_t max) {
    ReadResult r = port_->read(std::span(answer_).first(max));
    if (!r.ok) return {};
    return std::span<const std::uint8_t>(answer_).first(r.count);
}

bool WorkerContext::sendExpectingAck(std::span<const std::uint8_t> frame) {
    // A late answer to an earlier frame must not pass for this frame's answer.
    purge();
    write(frame);
    return isAck(read(3));
}

bool WorkerContext::sendBlockDownload(std::span<const std::uint8_t> frame) {
    for (int attempt = 0; attempt < kBlockDownloadAttempts; ++attempt)
        if (sendExpectingAck(frame)) return true;
    return false;
}

void WorkerContext::setReadTotalConstant(std::uint32_t milliseconds) {
    SerialTimeouts t;
    port_->getTimeouts(t);
    t.readTotalConstant = milliseconds;
    port_->setTimeouts(t);
}

// Over the Ethernet virtual COM port the display's network side is told to return to
// normal operation; a serial cable needs nothing but the close.
UpdateResult WorkerContext::failureEnding() {
    if (vcom()) {
        write(makeControlSet("RTP", 1, kBroadcastAddress));
        pause(kAfterRtpPause);
    }
    purge();
    closePort();
    return result == ResultOpenFileFailed ? ResultOpenFileFailed : ResultUpdateFailed;
}

UpdateResult WorkerContext::successEnding() {
    stop_.endFlashChange();
    closePort();
    result = ResultSuccess;
    return result;
}

}  // namespace tarvel
