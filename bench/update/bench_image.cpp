#include "bench_image.h"

#include <fstream>
#include <string>
#include <vector>

#include "image/hex_text.h"

namespace tarvel::bench {
namespace {
std::string record(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                   std::size_t count) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(count),
                                    static_cast<std::uint8_t>(address >> 8),
                                    static_cast<std::uint8_t>(address), type};
    bytes.insert(bytes.end(), data, data + count);
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    bytes.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
    return ":" + hexText(bytes) + "\r\n";
}
}  // namespace

std::string hexDataRecords(std::uint32_t base, const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kRecord = 32;
    std::string out;
    std::uint32_t upper = 0xFFFFFFFF;
    for (std::size_t at = 0; at < bytes.size(); at += kRecord) {
        const std::uint32_t address = base + static_cast<std::uint32_t>(at);
        if ((address >> 16) != upper) {
            upper = address >> 16;
            const std::uint8_t ela[2] = {static_cast<std::uint8_t>(upper >> 8),
                                         static_cast<std::uint8_t>(upper)};
            out += record(4, 0, ela, 2);
        }
        const std::size_t count = std::min(kRecord, bytes.size() - at);
        out += record(0, static_cast<std::uint16_t>(address), bytes.data() + at, count);
    }
    return out;
}

void writeHexImage(const std::filesystem::path& file, std::uint32_t base,
                   const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << hexDataRecords(base, bytes) << record(1, 0, nullptr, 0);
}

std::vector<std::uint8_t> benchBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 12345;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

}  // namespace tarvel::bench
