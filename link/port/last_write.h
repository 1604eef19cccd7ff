#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace tarvel {

// The last write a port handed to its driver. A port is put back to the settings it was
// found with only after that write's bytes have left: the driver's queue runs empty (what
// TIOCOUTQ, tcdrain() and FlushFileBuffers() wait for) while a UART's FIFO or a USB
// adapter's own buffer still holds the tail of the frame, and a new rate applied then
// would send that tail at the wrong speed.
class LastWrite {
  public:
    void handedOver(std::size_t bytes);
    // Waits until the bytes have had their time on a line at baud, counted from when they
    // were handed over, plus a margin for a far end that reads the line a little late. In
    // real time: the wire does not run faster under a test's time scale.
    void waitUntilSent(std::uint32_t baud) const;

  private:
    std::size_t bytes_ = 0;
    std::chrono::steady_clock::time_point at_{};
};

}  // namespace tarvel
