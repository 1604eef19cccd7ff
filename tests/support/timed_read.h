#pragma once
// A timed read on a real port, and the ways a read ends that every backend keeps whatever
// its line: the tests of each backend run the same cases on a pseudo-terminal, a socket.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <vector>

#include "link/port/serial_port.h"

namespace tarvel::test {

struct TimedRead {
    ReadResult result;
    std::chrono::milliseconds took{};
    std::vector<std::uint8_t> bytes;  // what came
};

// Reads into a buffer of the given size and reports what came and how long it took.
inline TimedRead timedRead(SerialPort& port, std::size_t size) {
    TimedRead read;
    read.bytes.resize(size);
    const auto start = std::chrono::steady_clock::now();
    read.result = port.read(read.bytes);
    read.took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    read.bytes.resize(read.result.count);
    return read;
}

// A read of `wanted` bytes with these timeouts, after the far end sent `sent` at once.
struct ReadEndCase {
    const char* name;
    SerialTimeouts timeouts;
    std::vector<std::uint8_t> sent;
    std::size_t wanted;
    std::vector<std::uint8_t> got;
    int atLeastMs, underMs;  // how long it takes
};

inline const ReadEndCase kReadEndCases[] = {
    // Ends as soon as all it asked for is in, well before the total limit.
    {"AllBytesIn", {0, 0, 5000, 0, 0}, {0x03, 0x0C, 0xF1, 0x55}, 3, {0x03, 0x0C, 0xF1}, 0, 2500},
    // Once a byte came, the line falling silent for the interval ends it.
    {"LineSilentAfterAByte", {100, 0, 5000, 0, 0}, {0x07, 0x01}, 8, {0x07, 0x01}, 90, 2500},
    // 30 ms of interval, but nothing arrives: only the total (300 + 3 x 10 = 330) ends it.
    {"TotalWhenNothingComes", {30, 10, 300, 0, 0}, {}, 3, {}, 320, 1500},
};

// The case by its name in the test's listing.
inline void PrintTo(const ReadEndCase& c, std::ostream* out) {
    *out << c.name;
}

inline void expectReadEnds(SerialPort& port, const ReadEndCase& c) {
    const TimedRead read = timedRead(port, c.wanted);
    EXPECT_TRUE(read.result.ok);
    EXPECT_EQ(read.bytes, c.got);
    EXPECT_GE(read.took, std::chrono::milliseconds(c.atLeastMs));
    EXPECT_LT(read.took, std::chrono::milliseconds(c.underMs));
}

}  // namespace tarvel::test
