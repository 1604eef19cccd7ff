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
    OpenResult opened = OpenLink(mode, session, opener_, clock);
    port_ = std::move(opened.port);
    if (!port_) {
        failure_ = {};
        failure_.cause = FailureCause::PortNotOpened;
        failure_.frame = (mode & UseConfiguredRate) ? "open" : "reopen at 115200";
        failure_.detail = opened.reason;
        failure_.openError = opened.error;
        failure_.portState = opened.state;
        failureNoted_ = true;
        return false;
    }
    port_->getTimeouts(timeouts_);
    return true;
}

bool WorkerContext::beginFlashChange() {
    if (!stop_.beginFlashChange()) return false;
    flashChanged_ = true;
    return true;
}

bool WorkerContext::requestUpdateMode(Millis pauseAfterRequest) {
    // A stop that came first keeps the request off the line (the port sends nothing then).
    updateModeRequested_ = !stop_.stopRequested();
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

Millis WorkerContext::openingPauses(const UpdateSession& session, Millis pauseAfterRequest) {
    Millis pauses = linkOpenPause(session) + pauseAfterRequest;
    if (session.settings.baudIndex != 0) pauses += kReopenPause + linkOpenPause(session);
    return pauses;
}

std::span<const std::uint8_t> WorkerContext::read(std::size_t max) {
    ReadResult r = port_->read(std::span(answer_).first(max));
    const bool immediate = timeouts_.readInterval == kImmediateRead;
    lastRead_.ok = r.ok;
    lastRead_.limitMs = immediate ? timeouts_.readTotalConstant
                                  : timeouts_.readTotalConstant + static_cast<std::uint32_t>(max) *
                                                                      timeouts_.readTotalMultiplier;
    if (!r.ok) {
        lastRead_.bytes.clear();
        return {};
    }
    lastRead_.bytes.assign(answer_.begin(), answer_.begin() + static_cast<std::ptrdiff_t>(r.count));
    return std::span<const std::uint8_t>(answer_).first(r.count);
}

bool WorkerContext::sendExpectingAck(std::span<const std::uint8_t> frame) {
    // A late answer to an earlier frame must not pass for this frame's answer.
    purge();
    write(frame);
    return isAck(read(3));
}

bool WorkerContext::sendBlockDownload(std::span<const std::uint8_t> frame, const char* name,
                                      std::size_t number, std::uint32_t offset) {
    for (int attempt = 0; attempt < kBlockDownloadAttempts; ++attempt)
        if (sendExpectingAck(frame)) return true;
    noteFailure(name, kBlockDownloadAttempts, number, offset);
    return false;
}

bool WorkerContext::leaveLoader(std::span<const std::uint8_t> frame, std::size_t answerMax) {
    constexpr const char* kName = "restart frame";
    flashWritten_ = true;
    if (!write(frame)) {
        UpdateFailure& failure = noteFailure(kName, 1);
        failure.cause = FailureCause::WriteFailed;
        failure.answer.clear();  // the last read answered the frame before
        failure.waitedMs = 0;
        return false;
    }
    read(answerMax);
    if (lastRead_.ok) return true;
    noteFailure(kName, 1);
    return false;
}

void WorkerContext::setReadTotalConstant(std::uint32_t milliseconds) {
    SerialTimeouts t;
    port_->getTimeouts(t);
    t.readTotalConstant = milliseconds;
    setTimeouts(t);
}

void WorkerContext::setTimeouts(const SerialTimeouts& timeouts) {
    port_->setTimeouts(timeouts);
    timeouts_ = timeouts;
}

UpdateFailure& WorkerContext::noteFailure(std::string frame, int attempts, std::size_t number,
                                          std::optional<std::uint32_t> address) {
    failure_ = {};
    failure_.frame = std::move(frame);
    failure_.attempts = attempts;
    failure_.number = number;
    failure_.address = address;
    failure_.answer = lastRead_.bytes;
    if (!lastRead_.ok)
        failure_.cause = FailureCause::LinkError;
    else if (lastRead_.bytes.empty())
        failure_.cause = FailureCause::NoAnswer;
    else if (isNak(lastRead_.bytes))
        failure_.cause = FailureCause::Refused;
    else
        failure_.cause = FailureCause::WrongAnswer;
    failure_.waitedMs = lastRead_.limitMs;
    failureNoted_ = true;
    return failure_;
}

UpdateFailure WorkerContext::failure() const {
    UpdateFailure f = failureNoted_ ? failure_ : UpdateFailure{};
    if (!failureNoted_) f.frame = "update";
    if (stop_.stopRequested()) f.cause = FailureCause::Stopped;
    f.flashChanged = flashChanged_;
    f.flashWritten = flashWritten_;
    f.updateModeRequested = updateModeRequested_;
    return f;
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
    return ResultUpdateFailed;
}

UpdateResult WorkerContext::successEnding() {
    stop_.endFlashChange();
    closePort();
    result = ResultSuccess;
    return result;
}

}  // namespace tarvel
