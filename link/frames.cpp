#include "link/frames.h"

#include <algorithm>

#include "link/checksum.h"

namespace tarvel {

namespace {

inline constexpr std::uint8_t kControlStart = 0x07;
inline constexpr std::uint8_t kControlEnd = 0x08;
inline constexpr std::uint8_t kOperationQuery = 0x01;
inline constexpr std::uint8_t kOperationSet = 0x02;
inline constexpr std::uint8_t kOperationAnswer = 0x00;
inline constexpr std::uint8_t kBlockDownloadCommand = 0xFC;
inline constexpr std::size_t kEraseInfoAnswerSize = 5;
inline constexpr std::size_t kModelNameAnswerSize = 20;

// Every command is three letters; a shorter name is padded with spaces so the frame keeps
// the length the display counts on.
inline constexpr std::size_t kCommandLetters = 3;

Bytes controlFrame(std::string_view letters, std::uint8_t address, std::uint8_t operation) {
    Bytes frame{kControlStart, address, operation};
    for (std::size_t i = 0; i < kCommandLetters; ++i) {
        frame.push_back(i < letters.size() ? static_cast<std::uint8_t>(letters[i]) : 0x20);
    }
    return frame;
}

bool startsWith(std::span<const std::uint8_t> answer, std::span<const std::uint8_t> prefix) {
    return answer.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), answer.begin());
}

// Appends the byte that makes the whole frame sum to 0 modulo 256.
void sealLoaderFrame(Bytes& frame) {
    frame.push_back(zeroSum(frame));
}

}  // namespace

Bytes makeControlQuery(std::string_view letters, std::uint8_t address) {
    Bytes frame = controlFrame(letters, address, kOperationQuery);
    frame.push_back(kControlEnd);
    return frame;
}

Bytes makeControlSet(std::string_view letters, std::uint8_t value, std::uint8_t address) {
    Bytes frame = controlFrame(letters, address, kOperationSet);
    frame.push_back(value);
    frame.push_back(kControlEnd);
    return frame;
}

Bytes makeLoaderFrame(std::uint8_t command, std::span<const std::uint8_t> params) {
    // The length byte counts itself, the command and the checksum.
    Bytes frame{static_cast<std::uint8_t>(params.size() + 3), command};
    frame.insert(frame.end(), params.begin(), params.end());
    sealLoaderFrame(frame);
    return frame;
}

Bytes makeBlockDownload(std::uint8_t subCommand, std::uint16_t offset,
                        std::span<const std::uint8_t, kBlockDownloadPayload> bytes) {
    Bytes params{subCommand, static_cast<std::uint8_t>(offset & 0xFF),
                 static_cast<std::uint8_t>(offset >> 8)};
    params.insert(params.end(), bytes.begin(), bytes.end());
    return makeLoaderFrame(kBlockDownloadCommand, params);
}

Bytes makeWriteFlash(std::uint8_t subCommand, std::uint16_t count, std::uint16_t sum) {
    const Bytes params{subCommand, static_cast<std::uint8_t>(count & 0xFF),
                       static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(sum & 0xFF),
                       static_cast<std::uint8_t>(sum >> 8)};
    return makeLoaderFrame(kBlockDownloadCommand, params);
}

bool isAck(std::span<const std::uint8_t> answer) {
    return answer.size() == kAck.size() && startsWith(answer, kAck);
}

bool isNak(std::span<const std::uint8_t> answer) {
    return answer.size() == kNak.size() && startsWith(answer, kNak);
}

bool beginsWithAck(std::span<const std::uint8_t> answer) {
    return startsWith(answer, kAck);
}

bool isEraseInfoAnswer(std::span<const std::uint8_t> answer) {
    static constexpr std::array<std::uint8_t, 2> kPrefix{0x05, 0x1C};
    return answer.size() == kEraseInfoAnswerSize && startsWith(answer, kPrefix);
}

std::optional<RpoAnswer> findRpoAnswer(std::span<const std::uint8_t> got) {
    constexpr std::size_t kAnswerSize = 8;
    for (std::size_t at = 0; at + kAnswerSize <= got.size(); ++at) {
        if (got[at] == 0x07 && got[at + 2] == 0x00 && got[at + 3] == 'R' && got[at + 4] == 'P' &&
            got[at + 5] == 'O')
            return RpoAnswer{got[at + 6] == 0, got[at + 1]};
    }
    return std::nullopt;
}

std::optional<bool> powAnswerPoweredOn(std::span<const std::uint8_t> answer) {
    if (answer.size() < 8) return std::nullopt;
    return answer[6] == 1;
}

bool isModelNameAnswer(std::span<const std::uint8_t> answer) {
    static constexpr std::array<std::uint8_t, 3> kPrefix{kControlStart, kControlAddress,
                                                         kOperationAnswer};
    return answer.size() == kModelNameAnswerSize && startsWith(answer, kPrefix);
}

namespace loader {

namespace {
Bytes frameWith(std::uint8_t command, std::initializer_list<std::uint8_t> params) {
    return makeLoaderFrame(command, std::span<const std::uint8_t>(params.begin(), params.size()));
}
}  // namespace

Bytes check() {
    return frameWith(0x0A, {});
}
Bytes identify() {
    return frameWith(0x12, {0x0D});
}
Bytes restart() {
    return frameWith(0x20, {0x01});
}
Bytes stay() {
    return frameWith(0x20, {0x00});
}
Bytes sync() {
    return frameWith(0x09, {});
}
Bytes endOfIsp() {
    return frameWith(0x1D, {0x05, 0x00});
}
Bytes eraseInfo() {
    return frameWith(0x1C, {0xFF, 0x00, 0x00, 0x20, 0x00, 0x00});
}
Bytes erase() {
    return frameWith(0x19, {0xFF, 0xFF});
}
Bytes finishSubMicro() {
    return frameWith(0xFC, {0x03});
}

}  // namespace loader

namespace {
// The loader's commands, as the frames above build them (the command follows the length).
const char* loaderFrameName(std::span<const std::uint8_t> frame) {
    switch (frame[1]) {
        case 0x0A:
            return "check";
        case 0x12:
            return "identify";
        case 0x20:
            return frame[2] == 0x01 ? "restart" : "stay";
        case 0x09:
            return "sync";
        case 0x13:
        case 0x53:
            return "ISP record";
        case 0x1D:
            return "end of ISP";
        case 0x1C:
            return "erase information";
        case 0x19:
            return "erase";
        case 0x10:
            return "firmware block";
        case kBlockDownloadCommand:
            switch (frame[2]) {
                case kSubMicroCode:
                    return "sub-micro block";
                case kVgaEdidBlock:
                    return "VGA EDID block";
                case kDviEdidBlock:
                    return "DVI EDID block";
                case kWriteFlashSubMicro:
                case kWriteFlashMcu:
                    return "write flash";
                case 0x03:
                    return "finish sub-micro";
            }
    }
    return "frame";
}

bool isControlFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() < 7 || frame.size() > 8) return false;
    if (frame.front() != kControlStart || frame.back() != kControlEnd) return false;
    return std::all_of(frame.begin() + 3, frame.begin() + 6,
                       [](std::uint8_t c) { return c >= 'A' && c <= 'Z'; });
}
}  // namespace

std::string frameName(std::span<const std::uint8_t> frame) {
    if (isControlFrame(frame)) {
        const std::string letters(frame.begin() + 3, frame.begin() + 6);
        if (frame[2] == kOperationSet && frame.size() == 8)
            return letters + "=" + std::to_string(frame[6]);
        return letters + "?";
    }
    if (frame.size() < 3) return "frame";
    return loaderFrameName(frame);
}

}  // namespace tarvel
