#include "sim/frame_names.h"

#include "base/hex_text.h"

namespace tarvel::sim {
namespace {

std::string controlName(const std::vector<std::uint8_t>& b) {
    std::string letters;
    for (std::size_t i = 3; i < 6; ++i) {
        bool printable = b[i] > 0x20 && b[i] < 0x7F;
        letters += printable ? static_cast<char>(b[i]) : '?';
    }
    if (b[2] == 0x02) letters += "=" + std::to_string(b[6]);
    return letters;
}

std::string blockCommandName(const std::vector<std::uint8_t>& b) {
    if (b.size() < 4) return "loader-0xFC";
    switch (b[2]) {
        case 0x02:
            return "sub-micro-block";
        case 0x10:
            return "vga-edid-block";
        case 0x11:
            return "dvi-edid-block";
        case 0x01:
        case 0x04:
            return "write-flash";
        case 0x03:
            return "finish-sub-micro";
        default:
            return "loader-0xFC-0x" + hexText(b[2]);
    }
}

std::string loaderName(const std::vector<std::uint8_t>& b) {
    switch (b[1]) {
        case 0x0A:
            return "check";
        case 0x12:
            return "identify";
        case 0x20:
            return b.size() == 4 && b[2] == 0x00 ? "stay" : "restart";
        case 0x09:
            return "sync";
        case 0x13:
        case 0x53:
            return "isp-record";
        case 0x1D:
            return "end-of-isp";
        case 0x1C:
            return "erase-info";
        case 0x19:
            return "erase";
        case 0xFC:
            return blockCommandName(b);
        default:
            return "loader-0x" + hexText(b[1]);
    }
}

}  // namespace

std::string frameName(const ReceivedFrame& frame) {
    switch (frame.family) {
        case FrameFamily::Control:
            return controlName(frame.bytes);
        case FrameFamily::FirmwareBlock:
            return "firmware-block";
        case FrameFamily::Loader:
            return loaderName(frame.bytes);
    }
    return "unknown";
}

}  // namespace tarvel::sim
