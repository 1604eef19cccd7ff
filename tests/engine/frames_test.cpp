#include "link/frames.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>

#include "link/checksum.h"

namespace tarvel {
namespace {

struct FrameCase {
    std::string name;
    Bytes built;
    Bytes wire;
};

std::array<std::uint8_t, kBlockDownloadPayload> countingPayload() {
    std::array<std::uint8_t, kBlockDownloadPayload> payload{};
    std::iota(payload.begin(), payload.end(), std::uint8_t{0});
    return payload;
}

// Every frame the system sends, as it must appear on the wire.
std::vector<FrameCase> sentFrames() {
    return {
        {"RPO query", makeControlQuery("RPO"), {0x07, 0x01, 0x01, 0x52, 0x50, 0x4F, 0x08}},
        {"POW query", makeControlQuery("POW"), {0x07, 0x01, 0x01, 0x50, 0x4F, 0x57, 0x08}},
        {"PON query", makeControlQuery("PON"), {0x07, 0x01, 0x01, 0x50, 0x4F, 0x4E, 0x08}},
        {"MNA query", makeControlQuery("MNA"), {0x07, 0x01, 0x01, 0x4D, 0x4E, 0x41, 0x08}},
        {"POW set 1", makeControlSet("POW", 1), {0x07, 0x01, 0x02, 0x50, 0x4F, 0x57, 0x01, 0x08}},
        {"URT set 0", makeControlSet("URT", 0), {0x07, 0x01, 0x02, 0x55, 0x52, 0x54, 0x00, 0x08}},
        {"RTP set 1", makeControlSet("RTP", 1), {0x07, 0x01, 0x02, 0x52, 0x54, 0x50, 0x01, 0x08}},
        {"RTP set 1 at address 0",
         makeControlSet("RTP", 1, 0x00),
         {0x07, 0x00, 0x02, 0x52, 0x54, 0x50, 0x01, 0x08}},
        {"check", loader::check(), {0x03, 0x0A, 0xF3}},
        {"identify", loader::identify(), {0x04, 0x12, 0x0D, 0xDD}},
        {"restart", loader::restart(), {0x04, 0x20, 0x01, 0xDB}},
        {"stay", loader::stay(), {0x04, 0x20, 0x00, 0xDC}},
        {"sync", loader::sync(), {0x03, 0x09, 0xF4}},
        {"end of ISP", loader::endOfIsp(), {0x05, 0x1D, 0x05, 0x00, 0xD9}},
        {"erase info", loader::eraseInfo(), {0x09, 0x1C, 0xFF, 0x00, 0x00, 0x20, 0x00, 0x00, 0xBC}},
        {"erase", loader::erase(), {0x05, 0x19, 0xFF, 0xFF, 0xE4}},
        {"finish sub-micro", loader::finishSubMicro(), {0x04, 0xFC, 0x03, 0xFD}},
        {"firmware block header", makeLoaderFrame(0x10), {0x03, 0x10, 0xED}},
        // count 384 = 0x0180, sum 0x1234: both low byte first.
        {"write flash sub-micro",
         makeWriteFlash(kWriteFlashSubMicro, 0x0180, 0x1234),
         {0x08, 0xFC, 0x01, 0x80, 0x01, 0x34, 0x12, 0x34}},
        {"write flash MCU board",
         makeWriteFlash(kWriteFlashMcu, 0x0080, 0xFFFF),
         {0x08, 0xFC, 0x04, 0x80, 0x00, 0xFF, 0xFF, 0x7A}},
    };
}

TEST(Frames, EveryFixedFrameHasItsExactBytes) {
    for (const FrameCase& frame : sentFrames()) {
        EXPECT_EQ(frame.built, frame.wire) << frame.name;
    }
}

// The names --verbose gives the frames the host sends.
TEST(Frames, EachSentFrameHasItsName) {
    const std::array<std::uint8_t, kBlockDownloadPayload> payload{};
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {makeControlQuery("MNA"), "MNA?"},
        {makeControlSet("URT", 0), "URT=0"},
        {makeControlSet("POW", 1), "POW=1"},
        {loader::check(), "check"},
        {loader::identify(), "identify"},
        {loader::sync(), "sync"},
        {loader::stay(), "stay"},
        {loader::restart(), "restart"},
        {loader::endOfIsp(), "end of ISP"},
        {loader::eraseInfo(), "erase information"},
        {loader::erase(), "erase"},
        {loader::finishSubMicro(), "finish sub-micro"},
        {makeLoaderFrame(0x10), "firmware block"},
        {makeBlockDownload(kSubMicroCode, 0, payload), "sub-micro block"},
        {makeBlockDownload(kDviEdidBlock, 128, payload), "DVI EDID block"},
        {makeWriteFlash(kWriteFlashMcu, 0x0080, 0xFFFF), "write flash"},
        {Bytes{0x03, 0x0C}, "frame"},
    };
    for (const auto& [frame, name] : cases) EXPECT_EQ(frameName(frame), name);
}

TEST(Frames, LoaderFramesSumToZero) {
    for (const FrameCase& frame : sentFrames()) {
        if (frame.wire.front() == 0x07) continue;  // control frames carry no checksum
        EXPECT_EQ(frame.built.front(), frame.built.size()) << frame.name;
        EXPECT_EQ(zeroSum(frame.built), 0) << frame.name;
    }
}

TEST(Frames, ZeroSumChecksumExamples) {
    EXPECT_EQ(zeroSum(Bytes{0x03, 0x0A}), 0xF3);
    EXPECT_EQ(zeroSum(Bytes{0x04, 0x20, 0x01}), 0xDB);
    EXPECT_EQ(zeroSum(Bytes{0x09, 0x1C, 0xFF, 0x00, 0x00, 0x20, 0x00, 0x00}), 0xBC);
}

TEST(Frames, BlockDownloadCarriesItsOffsetLowByteFirst) {
    const auto payload = countingPayload();
    const Bytes frame = makeBlockDownload(kVgaEdidBlock, 0x0180, payload);
    ASSERT_EQ(frame.size(), kBlockDownloadSize);
    EXPECT_EQ(frame[0], 0x86);
    EXPECT_EQ(frame[1], 0xFC);
    EXPECT_EQ(frame[2], kVgaEdidBlock);
    EXPECT_EQ(frame[3], 0x80);
    EXPECT_EQ(frame[4], 0x01);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), frame.begin() + 5));
    EXPECT_EQ(zeroSum(frame), 0);
}

struct AnswerCase {
    std::string name;
    Bytes answer;
    bool ack, nak, beginsAck, eraseInfo, modelName;
};

Bytes modelNameAnswer(std::size_t size, std::uint8_t third = 0x00) {
    Bytes answer{0x07, 0x01, third, 'M', 'N', 'A'};
    answer.resize(size, 'X');
    return answer;
}

TEST(Frames, AnswerJudgesCountBytesExactly) {
    const std::vector<AnswerCase> cases = {
        {"ACK", {0x03, 0x0C, 0xF1}, true, false, true, false, false},
        {"ACK with a trailing byte", {0x03, 0x0C, 0xF1, 0x00}, false, false, true, false, false},
        {"ACK cut short", {0x03, 0x0C}, false, false, false, false, false},
        {"NAK", {0x03, 0x0B, 0xF2}, false, true, false, false, false},
        {"NAK with a trailing byte", {0x03, 0x0B, 0xF2, 0x03}, false, false, false, false, false},
        {"silence", {}, false, false, false, false, false},
        {"0x1C answer", {0x05, 0x1C, 0x11, 0x22, 0x33}, false, false, false, true, false},
        {"0x1C answer of 4 bytes", {0x05, 0x1C, 0x11, 0x22}, false, false, false, false, false},
        {"0x1C answer of 6 bytes", {0x05, 0x1C, 1, 2, 3, 4}, false, false, false, false, false},
        {"other 5-byte answer", {0x05, 0x1D, 0x11, 0x22, 0x33}, false, false, false, false, false},
        {"model name", modelNameAnswer(20), false, false, false, false, true},
        {"model name of 19 bytes", modelNameAnswer(19), false, false, false, false, false},
        {"model name of 21 bytes", modelNameAnswer(21), false, false, false, false, false},
        {"model name as a query", modelNameAnswer(20, 0x01), false, false, false, false, false},
    };
    for (const AnswerCase& c : cases) {
        EXPECT_EQ(isAck(c.answer), c.ack) << c.name;
        EXPECT_EQ(isNak(c.answer), c.nak) << c.name;
        EXPECT_EQ(beginsWithAck(c.answer), c.beginsAck) << c.name;
        EXPECT_EQ(isEraseInfoAnswer(c.answer), c.eraseInfo) << c.name;
        EXPECT_EQ(isModelNameAnswer(c.answer), c.modelName) << c.name;
    }
}

}  // namespace
}  // namespace tarvel
