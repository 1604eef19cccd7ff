#include "tests/support/hex_fixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/hex_text.h"

namespace tarvel::test {

std::string hexRecord(const HexRecordSpec& spec) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(spec.data.size()),
                                    static_cast<std::uint8_t>(spec.address >> 8),
                                    static_cast<std::uint8_t>(spec.address), spec.type};
    bytes.insert(bytes.end(), spec.data.begin(), spec.data.end());
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    unsigned check = (256 - sum % 256) % 256;
    if (spec.breakChecksum) check = (check + 1) & 0xFF;
    bytes.push_back(static_cast<std::uint8_t>(check));
    return ":" + hexText(bytes, {}, spec.lowerCase ? HexLetters::Lower : HexLetters::Upper) +
           "\r\n";
}

std::string hexData(std::uint16_t address, std::span<const std::uint8_t> data) {
    return hexRecord({0, address, {data.begin(), data.end()}});
}
std::string hexExtendedLinear(std::uint16_t upper) {
    return hexRecord(
        {4, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)}});
}
std::string hexStartSegment(std::uint8_t first) {
    return hexRecord({3, 0, {first, 0, 0, 0}});
}
std::string hexEnd() {
    return hexRecord({1, 0, {}});
}

std::string hexImage(std::uint32_t baseAddress, std::span<const std::uint8_t> bytes,
                     std::size_t recordSize) {
    std::string out;
    std::uint32_t upper = 0xFFFFFFFFu;
    for (std::size_t off = 0; off < bytes.size();) {
        std::uint32_t addr = baseAddress + static_cast<std::uint32_t>(off);
        if ((addr >> 16) != upper) {
            upper = addr >> 16;
            out += hexExtendedLinear(static_cast<std::uint16_t>(upper));
        }
        std::size_t room = 0x10000 - (addr & 0xFFFF);
        std::size_t n = std::min({recordSize, bytes.size() - off, room});
        out += hexData(static_cast<std::uint16_t>(addr & 0xFFFF), bytes.subspan(off, n));
        off += n;
    }
    return out;
}

std::string edidText(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += hexText(bytes[i]);
        out += (i % 16 == 15) ? "\r\n" : " ";
    }
    return out;
}

std::vector<std::uint8_t> makeEdid(bool digital, const std::string& modelName,
                                   const std::string& serial, bool withExtension) {
    std::vector<std::uint8_t> e(256, 0);
    const std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(header, header + 8, e.begin());
    e[8] = 0x50;
    e[9] = 0x34;  // manufacturer id
    e[16] = 10;
    e[17] = 20;
    e[18] = 1;
    e[19] = 3;
    e[20] = digital ? 0x80 : 0x0E;
    auto textDescriptor = [&](std::size_t at, std::uint8_t tag, const std::string& text) {
        e[at + 3] = tag;
        for (std::size_t i = 0; i < 13; ++i)
            e[at + 5 + i] = i < text.size()    ? static_cast<std::uint8_t>(text[i])
                            : i == text.size() ? 0x0A
                                               : 0x20;
    };
    textDescriptor(72, 0xFF, serial);
    textDescriptor(108, 0xFC, modelName);
    e[126] = withExtension ? 1 : 0;
    auto fixSum = [&](std::size_t from) {
        unsigned s = 0;
        for (std::size_t i = from; i < from + 127; ++i) s += e[i];
        e[from + 127] = static_cast<std::uint8_t>((256 - s % 256) % 256);
    };
    if (withExtension) {
        e[128] = 0x02;
        e[129] = 0x03;
        fixSum(128);
    } else {
        std::fill(e.begin() + 128, e.end(), 0xFF);
    }
    fixSum(0);
    return e;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvel-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

TextRecords::TextRecords(const std::string& text)
    : reader(ByteReader::fromBytes(
          {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {}

RecordLog keptRecordsOf(const std::string& text) {
    TextRecords file(text);
    RecordLog kept;
    HexRecord record;
    while (file.records.next(record) == HexStatus::Ok) kept.append(record, file.reader->position());
    return kept;
}

std::filesystem::path TempDir::write(const std::string& name, const std::string& content) const {
    auto p = path_ / name;
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

}  // namespace tarvel::test
