#include "bench_image.h"

#include <fstream>

#include "tests/support/hex_fixtures.h"

namespace tarvel::bench {

std::string hexDataRecords(std::uint32_t base, const std::vector<std::uint8_t>& bytes) {
    constexpr std::size_t kRecord = 32;
    return test::hexImage(base, bytes, kRecord);
}

void writeHexImage(const std::filesystem::path& file, std::uint32_t base,
                   const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary) << hexDataRecords(base, bytes) + test::hexEnd();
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
