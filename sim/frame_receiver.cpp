#include "sim/frame_receiver.h"

#include <utility>

#include "link/frames.h"

namespace tarvel::sim {
namespace {
constexpr std::uint8_t kControlStart = 0x07;
constexpr std::uint8_t kControlEnd = 0x08;

bool isBlockStart(const std::vector<std::uint8_t>& b) {
    return b.size() >= 3 && b[0] == 0x03 && b[1] == 0x10 && b[2] == 0xED;
}
std::uint32_t blockLength(const std::vector<std::uint8_t>& b) {
    return (std::uint32_t{b[7]} << 24) | (std::uint32_t{b[8]} << 16) | (std::uint32_t{b[9]} << 8) |
           b[10];
}
}  // namespace

std::vector<std::uint8_t> FrameReceiver::expect(FrameFamily family) {
    if (family == family_) return {};
    family_ = family;
    return reset();
}

std::vector<std::uint8_t> FrameReceiver::reset() {
    discarding_ = false;
    return std::exchange(partial_, {});
}

FrameReceiver::Step FrameReceiver::push(std::uint8_t byte) {
    Step step;
    if (discarding_) {
        step.emplace_back(byte);
        return step;
    }
    feed(byte, step);
    return step;
}

// The frame's total length as far as its first bytes tell; 0 while they do not yet.
std::size_t FrameReceiver::expectedLength() const {
    if (family_ == FrameFamily::Control) {
        if (partial_.size() < 3) return 0;
        return partial_[2] == 0x01 ? 7 : 8;
    }
    if (!isBlockStart(partial_)) return partial_[0];
    if (partial_.size() < kBlockFrameHeader) return kBlockFrameHeader;
    std::uint32_t n = blockLength(partial_);
    if (n == 0 || n > kMaxBlockData) return kBlockFrameHeader;
    return n + kBlockFrameOverhead;
}

void FrameReceiver::feed(std::uint8_t byte, Step& step) {
    partial_.push_back(byte);
    if (family_ == FrameFamily::Control) {
        bool badStart = partial_[0] != kControlStart;
        bool badOperation = partial_.size() == 3 && partial_[2] != 0x01 && partial_[2] != 0x02;
        if (badStart || badOperation) return resync(step);
    } else if (partial_[0] < 3) {
        return resync(step);
    }
    std::size_t length = expectedLength();
    if (length == 0 || partial_.size() < length) return;
    if (family_ == FrameFamily::Control && partial_.back() != kControlEnd) return resync(step);

    ReceivedFrame frame;
    frame.bytes = std::exchange(partial_, {});
    if (family_ == FrameFamily::Loader && isBlockStart(frame.bytes)) {
        frame.family = FrameFamily::FirmwareBlock;
        std::uint32_t n = blockLength(frame.bytes);
        frame.lengthOk = n != 0 && n <= kMaxBlockData;
    } else {
        frame.family = family_;
    }
    step.emplace_back(std::move(frame));
}

// The first byte cannot begin a frame: it is noise, and the bytes after it are looked at
// again, since a frame may start among them.
void FrameReceiver::resync(Step& step) {
    std::vector<std::uint8_t> rest(partial_.begin() + 1, partial_.end());
    step.emplace_back(partial_[0]);
    partial_.clear();
    for (std::uint8_t b : rest) feed(b, step);
}

}  // namespace tarvel::sim
