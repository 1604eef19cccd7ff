#include "fuzz/scripted_port.h"

#include <algorithm>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "link/frames.h"

namespace tarvel::fuzz {
namespace {

// More port calls than any sane run makes: past this the engine is looping.
constexpr std::size_t kOperationLimit = 200000;

enum Instruction : std::uint8_t { Silence = 0, Ack = 1, Nak = 2, Healthy = 3, FirstRaw = 4 };

bool isControlQuery(const std::vector<std::uint8_t>& frame, std::string_view letters) {
    return frame.size() >= 7 && frame[0] == 0x07 &&
           std::equal(letters.begin(), letters.end(), frame.begin() + 3);
}

// The answer a display in good health gives the frame.
std::vector<std::uint8_t> healthyAnswer(const std::vector<std::uint8_t>& frame) {
    if (isControlQuery(frame, "RPO") && frame.size() == 7)
        return {0x07, 0x01, 0x00, 'R', 'P', 'O', 0x00, 0x08};
    if (isControlQuery(frame, "POW") && frame.size() == 7)
        return {0x07, 0x01, 0x00, 'P', 'O', 'W', 0x01, 0x08};
    if (isControlQuery(frame, "MNA") && frame.size() == 7) {
        std::vector<std::uint8_t> answer{0x07, 0x01, 0x00, 'M', 'N', 'A'};
        std::string_view name = "QRT4402-FUZZ ";
        answer.insert(answer.end(), name.begin(), name.end());
        answer.push_back(0x08);
        return answer;
    }
    if (frame.size() == 9 && frame[0] == 0x09 && frame[1] == 0x1C)
        return {0x05, 0x1C, 0x00, 0x20, 0xBF};
    // Control set frames (8 bytes, 07 ... 08) are not answered; a loader frame's first
    // byte is its own length, so no loader frame looks like one.
    if (frame.size() == 8 && frame[0] == 0x07 && frame[7] == 0x08) return {};
    return {kAck.begin(), kAck.end()};
}

}  // namespace

bool LineScript::nextOpenSucceeds() {
    return !input_.empty() && input_.byte() % 8 != 7;
}

void LineScript::answerTo(const std::vector<std::uint8_t>& lastWrite,
                          std::deque<std::uint8_t>& pending) {
    std::uint8_t instruction = input_.byte(Silence);
    switch (instruction) {
        case Silence:
            return;
        case Ack:
            pending.insert(pending.end(), kAck.begin(), kAck.end());
            return;
        case Nak:
            pending.insert(pending.end(), kNak.begin(), kNak.end());
            return;
        case Healthy: {
            auto answer = healthyAnswer(lastWrite);
            pending.insert(pending.end(), answer.begin(), answer.end());
            return;
        }
        default: {
            auto raw = input_.take(instruction - FirstRaw + 1u);
            pending.insert(pending.end(), raw.begin(), raw.end());
        }
    }
}

ScriptedPort::ScriptedPort(LineScript& script, LineLog& log, InstantClock& clock)
    : script_(script), log_(log), clock_(clock) {
    ++log_.openPorts;
}

ScriptedPort::~ScriptedPort() {
    --log_.openPorts;
}

bool ScriptedPort::count() {
    FUZZ_CHECK(++log_.operations < kOperationLimit, "the engine stops using the port");
    return true;
}

bool ScriptedPort::getTimeouts(SerialTimeouts& out) {
    out = timeouts_;
    return count();
}

bool ScriptedPort::setTimeouts(const SerialTimeouts& timeouts) {
    timeouts_ = timeouts;
    return count();
}

bool ScriptedPort::purge() {
    pending_.clear();
    return count();
}

std::size_t ScriptedPort::write(std::span<const std::uint8_t> bytes) {
    count();
    log_.writes.emplace_back(bytes.begin(), bytes.end());
    return bytes.size();
}

ReadResult ScriptedPort::read(std::span<std::uint8_t> buffer) {
    count();
    if (pending_.empty() && !buffer.empty()) {
        static const std::vector<std::uint8_t> nothing;
        script_.answerTo(log_.writes.empty() ? nothing : log_.writes.back(), pending_);
        pendingAnswersWrites_ = log_.writes.size();
    }
    std::size_t n = std::min(buffer.size(), pending_.size());
    std::copy_n(pending_.begin(), n, buffer.begin());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    log_.reads.push_back({log_.writes.size(),
                          {buffer.begin(), buffer.begin() + n},
                          pendingAnswersWrites_ == log_.writes.size()});
    // A short read lasts its whole timeout, as on a real line.
    bool immediate = timeouts_.readInterval == kImmediateRead && timeouts_.readTotalConstant == 0 &&
                     timeouts_.readTotalMultiplier == 0;
    if (n < buffer.size() && !immediate)
        clock_.advance(Millis{timeouts_.readTotalConstant +
                              std::uint64_t{timeouts_.readTotalMultiplier} * buffer.size()});
    return {true, n};
}

OpenResult ScriptedOpener::open(const std::string& portName, Clock&) {
    if (!script_.nextOpenSucceeds()) return {nullptr, OpenError::NotFound, portName + " absent"};
    return {std::make_unique<ScriptedPort>(script_, log_, clock_), OpenError::None, {}};
}

}  // namespace tarvel::fuzz
