#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "link/serial_port.h"
#include "link/update_downloads.h"

namespace tarvel::cli {

// How far an update's transfer is: the bytes written of those it writes, the rate since
// the update began (its pauses included, so the time left allows for the ones still to
// come at the same share), and the time left at that rate. One computation for the single
// run's bar and the fleet's live table.
struct TransferProgress {
    int percent = 0;  // 0..99 until the update ends
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
    double bytesPerSecond = 0;
    std::optional<double> secondsLeft;
};
TransferProgress transferProgress(std::uint64_t sent, std::uint64_t total, double elapsedSeconds);

// What an update writes to the display, about: the ISP code of main firmware and the
// downloads' frames.
std::uint64_t updateBytes(const UpdateDownloads& downloads);

// "12,288 of 34,816 bytes  4.1 kB/s  0:05 left"
std::string transferText(const TransferProgress& progress);
// "4.1 kB/s"; empty when nothing was sent yet.
std::string rateText(double bytesPerSecond);
// "1:05"
std::string durationText(double seconds);

// Counts the bytes written to every port it opens.
class CountingPortOpener final : public PortOpener {
  public:
    CountingPortOpener(PortOpener& inner, std::atomic<std::uint64_t>& written)
        : inner_(inner), written_(written) {}
    OpenResult open(const std::string& portName, Clock& clock) override;

  private:
    PortOpener& inner_;
    std::atomic<std::uint64_t>& written_;
};

}  // namespace tarvel::cli
