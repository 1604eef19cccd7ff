#include "sim/display.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "link/checksum.h"
#include "link/frames.h"
#include "sim/frame_names.h"

namespace tarvel::sim {
namespace {

constexpr unsigned kUnlimited = UINT_MAX;

std::size_t countOccurrences(const Bytes& haystack, const Bytes& needle) {
    std::size_t count = 0;
    auto it = haystack.begin();
    while ((it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end()) {
        ++count;
        it += static_cast<std::ptrdiff_t>(needle.size());
    }
    return count;
}

}  // namespace

Display::Display(Scenario scenario) : scenario_(std::move(scenario)) {
    for (const FrameFault& f : scenario_.faults)
        faultHitsLeft_.push_back(f.times.value_or(kUnlimited));
    startUp(0);
}

// The state the display starts in, at the start of the run and after its mains come back.
// Its flash memories keep what was written; the faults keep what they have already hit.
void Display::startUp(double nowMs) {
    powered_ = scenario_.start != StartState::PoweredOff;
    mode_ = scenario_.start == StartState::Loader ? Mode::Loader : Mode::Normal;
    receiver_.reset();
    receiver_.expect(mode_ == Mode::Loader ? FrameFamily::Loader : FrameFamily::Control);
    ispRunning_ = false;
    deafUntilMs_ = 0;
    busyUntilMs_ = 0;
    ispRecordsSinceSync_ = 0;
    blocksSinceErase_ = 0;
    framesSinceStart_ = 0;
    if (scenario_.powerLossAfterFrames == 0u) losePower(nowMs);  // dead from the start
}

void Display::switchMainsOff(double nowMs) {
    if (mainsOff_) return;
    hostLeft(nowMs);  // a frame half heard is lost with the power
    mainsOff_ = true;
    powered_ = false;
    answers_.clear();
    ++counts_.mainsCycles;
}

void Display::switchMainsOn(double nowMs) {
    if (!mainsOff_) return;
    mainsOff_ = false;
    startUp(nowMs);
}

Bytes Display::ackBytes() {
    return {kAck.begin(), kAck.end()};
}
Bytes Display::nakBytes() {
    return {kNak.begin(), kNak.end()};
}

bool Display::hears(std::uint32_t baud) const {
    if (scenario_.anySpeed || baud == 0) return true;
    return baud == (mode_ == Mode::Loader ? scenario_.loaderBaud : scenario_.controlBaud);
}

std::uint32_t Display::listeningBaud() const {
    return mode_ == Mode::Loader ? scenario_.loaderBaud : scenario_.controlBaud;
}

void Display::receive(std::span<const std::uint8_t> bytes, double nowMs, std::uint32_t hostBaud) {
    for (std::uint8_t b : bytes) receive(b, nowMs, hostBaud);
}

void Display::receive(std::uint8_t byte, double nowMs, std::uint32_t hostBaud) {
    // A real receiver gives up on a frame after a pause on the line.
    if (heardAnything_ && nowMs - lastByteMs_ > scenario_.receiveGapMs) {
        for (std::uint8_t b : receiver_.reset()) noteNoise(b, lastByteMs_, lastBaud_, "incomplete");
        flushNoise();
    }
    heardAnything_ = true;
    lastByteMs_ = nowMs;
    lastBaud_ = hostBaud;

    if (mainsOff_) return noteNoise(byte, nowMs, hostBaud, "mains off");
    if (mode_ == Mode::Dead) return noteNoise(byte, nowMs, hostBaud, "power lost");
    if (nowMs < deafUntilMs_) return noteNoise(byte, nowMs, hostBaud, deafReason_);
    if (!hears(hostBaud)) {
        for (std::uint8_t b : receiver_.reset()) noteNoise(b, nowMs, hostBaud, "wrong speed");
        return noteNoise(byte, nowMs, hostBaud, "wrong speed");
    }
    for (auto& piece : receiver_.push(byte)) {
        if (auto* frame = std::get_if<ReceivedFrame>(&piece)) {
            onFrame(*frame, nowMs, hostBaud);
        } else {
            noteNoise(std::get<std::uint8_t>(piece), nowMs, hostBaud, "");
        }
    }
}

void Display::noteNoise(std::uint8_t byte, double nowMs, std::uint32_t baud, const char* note) {
    if (!noise_.bytes.empty() && (noise_.note != note || noise_.baud != baud)) flushNoise();
    if (noise_.bytes.empty()) noise_ = HeardFrame{nowMs, {}, baud, "noise", note};
    noise_.bytes.push_back(byte);
    ++counts_.noiseBytes;
}

void Display::flushNoise() {
    if (noise_.bytes.empty()) return;
    if (noise_.note == "wrong speed") {
        // The results page switches the display on at the loader's speed: worth counting.
        counts_.powerOnFramesAtWrongSpeed +=
            static_cast<unsigned>(countOccurrences(noise_.bytes, makeControlSet("POW", 1)) +
                                  countOccurrences(noise_.bytes, makeControlQuery("PON")));
    }
    heard_.push_back(std::exchange(noise_, {}));
}

void Display::onFrame(const ReceivedFrame& frame, double nowMs, std::uint32_t baud) {
    flushNoise();
    HeardFrame heard{nowMs, frame.bytes, baud, frameName(frame), ""};
    ++counts_.frames;
    ++counts_.frameCounts[heard.name];

    heard.note = checkIntegrity(frame, nowMs);
    if (heard.note.empty() && nowMs < busyUntilMs_) heard.note = "busy";
    if (heard.note.empty()) {
        const FrameFault* fault = takeFault(heard.name, positionOf(heard.name, frame));
        if (fault && fault->action == FaultAction::Ignore) {
            heard.note = "fault: ignored";
        } else if (fault && fault->action == FaultAction::Nak) {
            nak(nowMs);
            heard.note = "fault: NAK";
        } else if (fault && fault->action == FaultAction::Hangup) {
            heard.note = "fault: hung up";
            hungUp_ = true;
        } else {
            activeFault_ = fault;
            heard.note = dispatch(frame, heard.name, nowMs);
            activeFault_ = nullptr;
            if (heard.note.empty()) ++actedOn_[heard.name];
        }
    }
    heard_.push_back(std::move(heard));
    ++framesSinceStart_;
    if (scenario_.powerLossAfterFrames && framesSinceStart_ >= *scenario_.powerLossAfterFrames)
        losePower(nowMs);
}

// The loader's receive layer: a damaged frame is refused before anything looks at it.
Display::Note Display::checkIntegrity(const ReceivedFrame& frame, double nowMs) {
    if (frame.family == FrameFamily::Control) return {};
    if (frame.family == FrameFamily::FirmwareBlock) {
        if (!frame.lengthOk) {
            receiver_.discardUntilPause();
            nak(nowMs);
            return "bad length";
        }
        std::span<const std::uint8_t> data(frame.bytes.data() + 11, frame.bytes.size() - 15);
        std::uint16_t crc = blockCrc16(data);
        const std::uint8_t* tail = frame.bytes.data() + frame.bytes.size() - 4;
        if (tail[0] != 0 || tail[1] != 0 || tail[2] != (crc >> 8) || tail[3] != (crc & 0xFF)) {
            nak(nowMs);
            return "bad CRC";
        }
        return {};
    }
    if (zeroSum(frame.bytes) != 0) {
        nak(nowMs);
        return "bad checksum";
    }
    return {};
}

Display::Note Display::dispatch(const ReceivedFrame& frame, const std::string& name, double nowMs) {
    if (frame.family == FrameFamily::Control) return onControl(frame, nowMs);
    if (frame.family == FrameFamily::FirmwareBlock) return onFirmwareBlock(frame, nowMs);
    return onLoader(frame, name, nowMs);
}

// Power is lost right after the last frame was answered: later answers never leave.
void Display::losePower(double nowMs) {
    mode_ = Mode::Dead;
    powered_ = false;
    double immediate = nowMs + scenario_.answerDelayMs;
    std::erase_if(answers_, [&](const Answer& a) { return a.dueMs > immediate; });
}

unsigned Display::positionOf(const std::string& name, const ReceivedFrame& frame) const {
    if (name == "isp-record") return ispRecordsSinceSync_;
    if (name == "firmware-block") return blocksSinceErase_;
    if (name.ends_with("-block") && frame.bytes.size() >= 5)
        return (frame.bytes[3] | (unsigned{frame.bytes[4]} << 8)) / 128;
    auto it = actedOn_.find(name);
    return it == actedOn_.end() ? 0 : it->second;
}

const FrameFault* Display::takeFault(const std::string& name, unsigned position) {
    for (std::size_t i = 0; i < scenario_.faults.size(); ++i) {
        const FrameFault& f = scenario_.faults[i];
        if (f.frame != name && f.frame != "*") continue;
        if (f.index && *f.index != position) continue;
        if (faultHitsLeft_[i] == 0) continue;
        if (faultHitsLeft_[i] != kUnlimited) --faultHitsLeft_[i];
        return &f;
    }
    return nullptr;
}

void Display::answer(Bytes bytes, std::string name, double nowMs, double extraDelayMs) {
    if (name == "ACK") ++counts_.acks;
    if (name == "NAK") ++counts_.naks;
    if (activeFault_ && activeFault_->action == FaultAction::Corrupt &&
        activeFault_->byte < bytes.size()) {
        bytes[activeFault_->byte] ^= activeFault_->xorMask;
    }
    if (activeFault_ && activeFault_->action == FaultAction::Garbage)
        bytes.insert(bytes.begin(), activeFault_->garbage.begin(), activeFault_->garbage.end());
    double due = nowMs + scenario_.answerDelayMs + extraDelayMs;
    answers_.push_back(Answer{due, std::move(bytes), std::move(name)});
}

std::vector<Answer> Display::takeAnswers() {
    std::stable_sort(answers_.begin(), answers_.end(),
                     [](const Answer& a, const Answer& b) { return a.dueMs < b.dueMs; });
    return std::exchange(answers_, {});
}

void Display::hostLeft(double nowMs) {
    for (std::uint8_t b : receiver_.reset()) noteNoise(b, nowMs, lastBaud_, "incomplete");
    flushNoise();
}

std::vector<HeardFrame> Display::takeHeard(double nowMs, bool lineEnded) {
    if (lineEnded || nowMs - lastByteMs_ > scenario_.receiveGapMs) {
        for (std::uint8_t b : receiver_.reset()) noteNoise(b, lastByteMs_, lastBaud_, "incomplete");
        flushNoise();
    }
    return std::exchange(heard_, {});
}

DisplayReport Display::report(double nowMs) const {
    DisplayReport r = counts_;
    r.powered = powered_;
    if (mainsOff_) {
        r.mode = "mains off";
    } else if (mode_ == Mode::Dead) {
        r.mode = "dead";
    } else if (nowMs < deafUntilMs_) {
        r.mode = deafReason_;
    } else if (mode_ == Mode::Loader) {
        r.mode = ispRunning_ ? "isp" : "loader";
    } else {
        r.mode = "normal";
    }
    r.modelName = scenario_.modelName;
    r.serial = scenario_.serial;
    r.flashBase = flash_.lowestWritten();
    r.flash = flash_.image();
    r.subMicroCode = subMicroCode_;
    r.edid = edid_;
    return r;
}

}  // namespace tarvel::sim
