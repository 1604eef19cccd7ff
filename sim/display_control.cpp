// The display's control firmware: three-letter commands in 07 ... 08 frames, heard at
// the control speed while the display is in normal mode, powered on or in standby.
#include <string>

#include "sim/display.h"

namespace tarvel::sim {
namespace {
constexpr std::size_t kModelNameLength = 13;
}

// Answers carry operation 0x00 and, for set frames and power queries, the value.
Bytes Display::controlAnswer(const std::string& letters, std::uint8_t value,
                             std::uint8_t address) const {
    Bytes b{0x07, address, 0x00};
    b.insert(b.end(), letters.begin(), letters.end());
    b.push_back(value);
    b.push_back(0x08);
    return b;
}

Display::Note Display::onControl(const ReceivedFrame& frame, double nowMs) {
    const Bytes& b = frame.bytes;
    std::string letters(b.begin() + 3, b.begin() + 6);
    bool set = b[2] == 0x02;
    if (set && (letters == "POW" || letters == "RTP")) return onPowerSet(letters, b[6], nowMs);
    if (set && letters == "URT") return onUpdateRequest(b[6], nowMs);
    if (!set && (letters == "RPO" || letters == "POW" || letters == "PON"))
        return onPowerQuery(letters, nowMs);
    if (!set && letters == "MNA") return onModelName(nowMs);
    return "unknown command";
}

// A control firmware of the "RPO" kind is switched on with "PON", one of the "POW" kind
// with "POW" set 1; each ignores the other kind's power commands.
bool Display::understandsPowerCommand(const std::string& letters) const {
    bool rpoKind = letters == "RPO" || letters == "PON";
    switch (scenario_.powerQuery) {
        case PowerQueryStyle::RpoOnly:
            return rpoKind;
        case PowerQueryStyle::PowOnly:
            return !rpoKind;
        case PowerQueryStyle::Both:
            return true;
    }
    return true;
}

Display::Note Display::onPowerQuery(const std::string& letters, double nowMs) {
    if (!understandsPowerCommand(letters)) return "not understood";
    if (letters == "PON") return onPowerSet("PON", 1, nowMs);
    if (letters == "RPO") {
        // 0 means switched on.
        answer(controlAnswer("RPO", powered_ ? 0 : 1, scenario_.address), "RPO answer", nowMs);
        return {};
    }
    answer(controlAnswer("POW", powered_ ? 1 : 0), "POW answer", nowMs);
    return {};
}

// "POW" set and "PON" switch the display on or off. "RTP" is meant for the Ethernet
// interface in front of the display: the display itself takes no notice of it.
Display::Note Display::onPowerSet(const std::string& letters, std::uint8_t value, double nowMs) {
    if (letters == "RTP") return {};
    if (!understandsPowerCommand(letters)) return "not understood";
    answer(controlAnswer(letters, value), letters + " answer", nowMs);
    if (value == 0) {
        powered_ = false;
        return {};
    }
    ++counts_.powerOnFrames;
    if (!powered_) {
        powered_ = true;
        deafUntilMs_ = nowMs + scenario_.answerDelayMs + scenario_.bootMs;
        deafReason_ = "booting";
    }
    return {};
}

Display::Note Display::onModelName(double nowMs) {
    if (!powered_) return "standby";
    if (!scenario_.answersModelName) return "model name not answered";
    std::string name = scenario_.modelName.substr(0, kModelNameLength);
    name.resize(kModelNameLength, ' ');
    // 07 01 00 "MNA", 13 name characters, one more byte: 20 bytes.
    Bytes b{0x07, 0x01, 0x00, 'M', 'N', 'A'};
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0x08);
    answer(std::move(b), "MNA answer", nowMs);
    return {};
}

// "URT" hands the display over to its resident loader, which listens at its own speed.
Display::Note Display::onUpdateRequest(std::uint8_t value, double nowMs) {
    if (!powered_) return "standby";
    answer(controlAnswer("URT", value), "URT answer", nowMs);
    mode_ = Mode::Loader;
    ispRunning_ = false;
    receiver_.expect(FrameFamily::Loader);
    return {};
}

}  // namespace tarvel::sim
