// LoadEdidImage and stampEdid on arbitrary dump text: the first bytes choose the year,
// week and serial text, the rest is the file. The buffer is a heap block of exactly 256
// bytes, so a byte written outside it is an AddressSanitizer report.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_input.h"
#include "image/byte_reader.h"
#include "link/edid_programming.h"

namespace {
using namespace tarvel;

constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

void checkStamp(const std::vector<std::uint8_t>& loaded, const std::vector<std::uint8_t>& stamped,
                std::uint8_t year, std::uint8_t week, const std::string& serial) {
    FUZZ_CHECK(stamped[17] == static_cast<std::uint8_t>(year + 20) && stamped[16] == week,
               "year and week are stamped");
    for (std::size_t i = 0; i < 13; ++i) {
        std::uint8_t want = i < serial.size() ? static_cast<std::uint8_t>(serial[i]) : ' ';
        FUZZ_CHECK(stamped[77 + i] == want, "the serial is stamped, space padded, cut at 13");
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < 128; ++i) sum += stamped[i];
    FUZZ_CHECK(sum % 256 == 0, "the first block sums to 0 after stamping");
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        bool stampedByte = i == 16 || i == 17 || (i >= 77 && i <= 89) || i == 127;
        FUZZ_CHECK(stampedByte || stamped[i] == loaded[i], "stamping touches only its fields");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    std::uint8_t year = in.byte();
    std::uint8_t week = in.byte();
    auto serialBytes = in.take(in.byte() % 24);
    std::string serial(serialBytes.begin(), serialBytes.end());
    auto file = ByteReader::fromBytes(in.rest());

    std::vector<std::uint8_t> buffer(kEdidBufferSize, 0xFF);
    auto view = std::span<std::uint8_t, kEdidBufferSize>(buffer.data(), kEdidBufferSize);
    std::size_t sent = LoadEdidImage(*file, view);
    FUZZ_CHECK(sent == 0 || sent == 128 || sent == 256, "the EDID size is 0, 128 or 256");
    if (sent == 0) return 0;
    FUZZ_CHECK(std::equal(kHeader.begin(), kHeader.end(), buffer.begin()),
               "a usable dump is aligned to its header");
    FUZZ_CHECK((sent == 256) == (buffer[126] != 0), "the extension count decides the size");

    const std::vector<std::uint8_t> loaded = buffer;
    stampEdid(view, {year, week, serial});
    checkStamp(loaded, buffer, year, week, serial);
    return 0;
}
