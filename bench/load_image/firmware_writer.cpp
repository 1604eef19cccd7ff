#include "firmware_writer.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/hex_text.h"

namespace tarvel::bench {
namespace {

constexpr std::uint32_t kBase = 0x600000;
constexpr std::size_t kRecordSize = 16;

class HexWriter {
  public:
    explicit HexWriter(std::FILE* f) : file_(f) {}
    void record(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                std::size_t count) {
        std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(count),
                                        static_cast<std::uint8_t>(address >> 8),
                                        static_cast<std::uint8_t>(address), type};
        bytes.insert(bytes.end(), data, data + count);
        unsigned sum = 0;
        for (std::uint8_t b : bytes) sum += b;
        bytes.push_back(static_cast<std::uint8_t>(256 - sum % 256));
        std::string line = ":" + hexText(bytes) + "\r\n";
        written_ += std::fwrite(line.data(), 1, line.size(), file_);
    }
    std::size_t written() const { return written_; }

  private:
    std::FILE* file_;
    std::size_t written_ = 0;
};

// Payload bytes: an EDID at 0x20 with a model name, the version signature and its
// version record at 0x200, a counting pattern elsewhere.
std::vector<std::uint8_t> payloadOf(std::size_t size) {
    std::vector<std::uint8_t> p(size);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(&p[0x20], header, 8);
    std::memcpy(&p[0x20 + 113], "BENCH-MODEL\n ", 13);
    std::memcpy(&p[0x200], "June 18, 2007 6:", 16);
    p[0x210 + 12] = 1;
    p[0x210 + 13] = 7;
    p[0x210 + 14] = 'b';
    return p;
}

}  // namespace

std::size_t writeMainFirmware(const std::string& path, std::size_t payloadBytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    HexWriter out(f);
    std::vector<std::uint8_t> payload = payloadOf(payloadBytes);
    for (std::size_t off = 0; off < payload.size(); off += kRecordSize) {
        std::uint32_t address = kBase + static_cast<std::uint32_t>(off);
        if ((address & 0xFFFF) == 0) {
            const std::uint8_t upper[2] = {static_cast<std::uint8_t>(address >> 24),
                                           static_cast<std::uint8_t>(address >> 16)};
            out.record(4, 0, upper, 2);
        }
        out.record(0, static_cast<std::uint16_t>(address), &payload[off], kRecordSize);
    }
    const std::uint8_t start[4] = {0x60, 0, 0, 0};
    out.record(3, 0, start, 4);
    out.record(1, 0, nullptr, 0);
    std::fclose(f);
    return out.written();
}

}  // namespace tarvel::bench
