#pragma once
#include <cstdint>
#include <deque>
#include <variant>
#include <vector>

namespace tarvel::sim {

enum class FrameFamily {
    Control,        // 07 address operation L L L [value] 08
    Loader,         // L command ... checksum
    FirmwareBlock,  // 03 10 ED, address, N, N data bytes, CRC
};

struct ReceivedFrame {
    FrameFamily family = FrameFamily::Loader;
    std::vector<std::uint8_t> bytes;
    // FirmwareBlock only: false when the announced length is not 1 to 4096 bytes; the
    // frame then ends after its 11-byte header.
    bool lengthOk = true;
};

// Cuts the byte stream into frames of the family the display expects now. Bytes that
// cannot start or continue a frame come out as noise, one at a time, so that a frame
// hidden behind garbage is still found.
class FrameReceiver {
  public:
    // What one byte completed, in line order: frames and noise bytes.
    using Piece = std::variant<ReceivedFrame, std::uint8_t>;
    using Step = std::vector<Piece>;

    // Control framing in normal mode, loader framing in loader mode. Changing it drops a
    // partial frame (returned as noise).
    std::vector<std::uint8_t> expect(FrameFamily family);
    Step push(std::uint8_t byte);
    // Drops a partial frame, as after a pause on the line; returns its bytes.
    std::vector<std::uint8_t> reset();
    // After a firmware-block header with an impossible length the rest of that frame is
    // dropped until the next pause.
    void discardUntilPause() { discarding_ = true; }
    bool idle() const { return partial_.empty() && !discarding_; }

  private:
    void feed(std::uint8_t byte, Step& step);
    void resync(Step& step);
    std::size_t expectedLength() const;  // 0 while not known yet

    FrameFamily family_ = FrameFamily::Control;
    std::vector<std::uint8_t> partial_;
    bool discarding_ = false;
};

}  // namespace tarvel::sim
