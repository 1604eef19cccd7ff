#include "link/worker_context.h"

namespace tarvel {
namespace {
constexpr Millis kAfterRtpPause{500};
constexpr std::uint8_t kBroadcastAddress = 0x00;
}  // namespace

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
    closePort();
    result = ResultSuccess;
    return result;
}

}  // namespace tarvel
