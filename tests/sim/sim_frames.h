#pragma once
// Hand-built frames and a bench that drives the simulator's state machine directly.
#include <cstdint>
#include <vector>

#include "link/checksum.h"
#include "link/frames.h"
#include "sim/display.h"
#include "sim/transcript.h"

namespace tarvel::sim::test {

// The line speeds of a display whose scenario leaves them as they are.
inline const std::uint32_t kControl = Scenario{}.controlBaud;
inline const std::uint32_t kLoader = Scenario{}.loaderBaud;

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes ackBytes() {
    return {kAck.begin(), kAck.end()};
}
inline Bytes nakBytes() {
    return {kNak.begin(), kNak.end()};
}

// A FirmwareBlockFrame: 03 10 ED, upper, lower, N, data, CRC, all high byte first.
inline Bytes firmwareBlock(std::uint32_t address, const Bytes& data, bool breakCrc = false) {
    auto n = static_cast<std::uint32_t>(data.size());
    Bytes b{0x03,
            0x10,
            0xED,
            static_cast<std::uint8_t>(address >> 24),
            static_cast<std::uint8_t>(address >> 16),
            static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address),
            static_cast<std::uint8_t>(n >> 24),
            static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
    b.insert(b.end(), data.begin(), data.end());
    std::uint16_t crc = blockCrc16(data);
    if (breakCrc) crc ^= 0x0001;
    b.insert(b.end(), {0, 0, static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    return b;
}

// One ISP record of the 0x53 kind: 32-bit load address, then the payload.
inline Bytes ispRecord(std::uint32_t address, std::size_t payload = 8) {
    Bytes params{static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                 static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
    params.resize(params.size() + payload, 0x5A);
    return makeLoaderFrame(0x53, params);
}

inline Bytes pattern(std::size_t size, std::uint8_t seed = 1) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(seed + i * 7);
    return out;
}

inline std::uint16_t sum16(const Bytes& bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return static_cast<std::uint16_t>(sum);
}

// Drives a Display without a line: each frame is heard whole, a millisecond after the
// previous one, and the answers due by `wait` afterwards are collected.
struct Bench {
    explicit Bench(Scenario scenario = {}) : display(std::move(scenario)) {}

    // Every answer the frame caused, concatenated, however late it is due.
    Bytes send(const Bytes& frame, std::uint32_t baud = 0) {
        now += 1;
        display.receive(frame, now, baud);
        last = display.takeAnswers();
        Bytes out;
        for (const Answer& a : last) out.insert(out.end(), a.bytes.begin(), a.bytes.end());
        return out;
    }
    void wait(double ms) { now += ms; }
    std::vector<HeardFrame> heard() { return display.takeHeard(now, true); }
    DisplayReport report() const { return display.report(now); }

    Display display;
    double now = 0;
    std::vector<Answer> last;
};

inline Scenario scenarioStarting(StartState start) {
    Scenario s;
    s.start = start;
    return s;
}

}  // namespace tarvel::sim::test
