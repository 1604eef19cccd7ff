// Cutting the byte stream into frames: noise in front is skipped, frames behind it found.
#include <gtest/gtest.h>

#include "sim/frame_receiver.h"
#include "tests/sim/sim_frames.h"

namespace tarvel::sim::test {
namespace {

struct Cut {
    std::vector<Bytes> frames;
    Bytes noise;
};

Cut cut(FrameFamily family, const Bytes& stream) {
    FrameReceiver receiver;
    receiver.expect(family);
    Cut out;
    for (std::uint8_t b : stream) {
        for (auto& piece : receiver.push(b)) {
            if (auto* f = std::get_if<ReceivedFrame>(&piece)) {
                out.frames.push_back(f->bytes);
            } else {
                out.noise.push_back(std::get<std::uint8_t>(piece));
            }
        }
    }
    return out;
}

TEST(FrameReceiver, ControlFramesAreFoundBehindNoise) {
    Bytes rpo = makeControlQuery("RPO"), pow = makeControlSet("POW", 1);
    // A stray 07 and a frame whose end byte is wrong come before the real frames.
    Bytes broken = rpo;
    broken.back() = 0x09;
    Cut c = cut(FrameFamily::Control, cat({{0x00, 0x07}, broken, rpo, pow}));
    EXPECT_EQ(c.frames, (std::vector<Bytes>{rpo, pow}));
    EXPECT_EQ(c.noise.size(), 2 + broken.size());
}

TEST(FrameReceiver, LoaderFramesAreCutByTheirLength) {
    Bytes block = firmwareBlock(0x08001000, pattern(16));
    ASSERT_EQ(block.size(), 31u);
    Cut c = cut(FrameFamily::Loader, cat({{0x00, 0x01}, loader::check(), block, loader::erase()}));
    EXPECT_EQ(c.frames, (std::vector<Bytes>{loader::check(), block, loader::erase()}));
    EXPECT_EQ(c.noise, (Bytes{0x00, 0x01}));
}

TEST(FrameReceiver, LargestFirmwareBlockIsOneFrame) {
    Bytes block = firmwareBlock(0, pattern(4096));
    Cut c = cut(FrameFamily::Loader, block);
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_EQ(c.frames[0].size(), 4111u);
}

TEST(FrameReceiver, ChangingFamilyDropsThePartialFrame) {
    FrameReceiver receiver;
    receiver.expect(FrameFamily::Control);
    receiver.push(0x07);
    receiver.push(0x01);
    EXPECT_EQ(receiver.expect(FrameFamily::Loader), (Bytes{0x07, 0x01}));
    EXPECT_TRUE(receiver.idle());
}

}  // namespace
}  // namespace tarvel::sim::test
