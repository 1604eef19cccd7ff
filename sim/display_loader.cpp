// The display's resident loader, and the ISP code it runs once downloaded: length-prefixed
// zero-sum frames heard at the loader speed.
#include <algorithm>
#include <numeric>

#include "link/checksum.h"
#include "link/frames.h"
#include "sim/display.h"

namespace tarvel::sim {
namespace {
constexpr std::size_t kSubMicroCapacity = 32768;
constexpr std::size_t kEdidCapacity = 256;

std::uint16_t sum16(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}
std::uint16_t be16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}
}  // namespace

Display::Note Display::onLoader(const ReceivedFrame& frame, const std::string& name, double nowMs) {
    const Bytes& b = frame.bytes;
    switch (b[1]) {
        case 0x0A:  // are you the loader?
        case 0x12:  // identify
            ack(nowMs);
            return {};
        case 0x20:
            if (b.size() != 4) return "unexpected";
            ack(nowMs);
            if (b[2] == 0x01) restartIntoNormal(nowMs);
            return {};
        case 0x09:  // sync: whatever ISP code came so far is dropped
            ispRunning_ = false;
            ispRecordsSinceSync_ = 0;
            ack(nowMs);
            return {};
        case 0x13:
        case 0x53:
        case 0x1D:
            return onIspCode(frame, nowMs);
        case 0x1C:
        case 0x19:
            return onFlashCommand(frame, nowMs);
        case 0xFC:
            if (name.ends_with("-block")) return onBlockDownload(frame, nowMs);
            if (name == "write-flash") return onWriteFlash(frame, nowMs);
            if (name == "finish-sub-micro") {
                ack(nowMs);
                restartIntoNormal(nowMs);
                return {};
            }
            return "unexpected";
        default:
            return "unexpected";
    }
}

// ISP records (0x13 with a 16-bit, 0x53 with a 32-bit load address) go into the
// controller's RAM; 0x1D starts the code, which then takes erase and firmware blocks.
Display::Note Display::onIspCode(const ReceivedFrame& frame, double nowMs) {
    const Bytes& b = frame.bytes;
    if (b[1] == 0x1D) {
        if (ispRecordsSinceSync_ == 0) return "no ISP code loaded";
        ispRunning_ = true;
        ack(nowMs);
        return {};
    }
    std::size_t addressBytes = b[1] == 0x13 ? 2 : 4;
    if (b.size() < 3 + addressBytes + 1) return "record too short";
    ++ispRecordsSinceSync_;
    ++counts_.ispRecords;
    ack(nowMs);
    return {};
}

Display::Note Display::onFlashCommand(const ReceivedFrame& frame, double nowMs) {
    if (!ispRunning_) return "unexpected";
    if (frame.bytes[1] == 0x1C) {
        // Flash information: five bytes, 05 1C, two of data, checksum.
        Bytes info{0x05, 0x1C, 0x00, 0x20};
        info.push_back(zeroSum(info));
        answer(std::move(info), "erase-info answer", nowMs);
        return {};
    }
    flash_.erase();
    blocksSinceErase_ = 0;
    ++counts_.erases;
    busyUntilMs_ = nowMs + scenario_.eraseMs;
    ack(nowMs, scenario_.eraseMs);
    return {};
}

Display::Note Display::onFirmwareBlock(const ReceivedFrame& frame, double nowMs) {
    if (!ispRunning_) return "unexpected";
    const Bytes& b = frame.bytes;
    std::uint16_t upper = be16(b, 3);
    std::uint32_t address = (std::uint32_t{upper} << 16) | be16(b, 5);
    flash_.write(address, std::span(b).subspan(kBlockFrameHeader, b.size() - kBlockFrameOverhead));
    auto& uppers = counts_.upperAddresses;
    if (std::find(uppers.begin(), uppers.end(), upper) == uppers.end()) uppers.push_back(upper);
    ++blocksSinceErase_;
    ++counts_.firmwareBlocks;
    busyUntilMs_ = nowMs + scenario_.blockWriteMs;
    ack(nowMs, scenario_.blockWriteMs);
    return {};
}

// 86 FC sub offset-low offset-high, 128 bytes: into the sub-micro code buffer (0x02) or
// the EDID buffer (0x10 VGA, 0x11 DVI).
Display::Note Display::onBlockDownload(const ReceivedFrame& frame, double nowMs) {
    const Bytes& b = frame.bytes;
    if (b.size() != kBlockDownloadSize) return "unexpected";
    std::size_t offset = b[3] | (std::size_t{b[4]} << 8);
    bool code = b[2] == kSubMicroCode;
    Bytes& buffer = code ? subMicroCode_ : edid_;
    std::size_t capacity = code ? kSubMicroCapacity : kEdidCapacity;
    if (offset + kBlockDownloadPayload > capacity) {
        nak(nowMs);
        return "beyond the buffer";
    }
    if (buffer.size() < offset + kBlockDownloadPayload)
        buffer.resize(offset + kBlockDownloadPayload, 0xFF);
    std::copy(b.begin() + 5, b.begin() + 5 + kBlockDownloadPayload,
              buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    if (!code) counts_.edidSubCommand = b[2];
    ack(nowMs);
    return {};
}

// 08 FC sub count-low count-high sum-low sum-high: the loader writes the downloaded code
// only when count and sum match what it received; one ACK now, one when the write ends.
Display::Note Display::onWriteFlash(const ReceivedFrame& frame, double nowMs) {
    const Bytes& b = frame.bytes;
    if (b.size() != 8) return "unexpected";
    std::size_t count = b[3] | (std::size_t{b[4]} << 8);
    std::uint16_t sum = static_cast<std::uint16_t>(b[5] | (b[6] << 8));
    if (count == 0 || count != subMicroCode_.size() || sum != sum16(subMicroCode_)) {
        nak(nowMs);
        return "count or sum does not match the download";
    }
    counts_.writeFlashCommand = b[2];
    busyUntilMs_ = nowMs + scenario_.flashWriteMs;
    ack(nowMs);
    ack(nowMs, scenario_.flashWriteMs);
    return {};
}

void Display::restartIntoNormal(double nowMs) {
    mode_ = Mode::Normal;
    powered_ = true;
    ispRunning_ = false;
    ispRecordsSinceSync_ = 0;
    ++counts_.restarts;
    deafUntilMs_ = nowMs + scenario_.answerDelayMs + scenario_.restartMs;
    deafReason_ = "restarting";
    receiver_.expect(FrameFamily::Control);
}

}  // namespace tarvel::sim
