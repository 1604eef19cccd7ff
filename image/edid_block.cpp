#include "image/edid_block.h"

#include <algorithm>

#include "image/image_kind.h"

namespace tarvel {
namespace {

constexpr std::size_t kVideoInputOffset = 20;
constexpr std::uint8_t kDigitalInputBit = 0x80;

// Captured bytes 8 to 11 that start a second header: the name then sits 8 bytes later.
constexpr std::array<std::uint8_t, 4> kSecondHeaderStart = {0x00, 0xFF, 0xFF, 0xFF};
constexpr std::size_t kSecondHeaderOffset = 8;
constexpr std::size_t kShiftedModelNameOffset = 121;

std::string nameAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (bytes.size() < offset + kModelNameLength) return {};
    return modelNameOf(bytes.subspan(offset).first<kModelNameLength>());
}

bool secondHeaderFollows(std::span<const std::uint8_t> captured) {
    return captured.size() >= kSecondHeaderOffset + kSecondHeaderStart.size() &&
           std::equal(kSecondHeaderStart.begin(), kSecondHeaderStart.end(),
                      captured.begin() + kSecondHeaderOffset);
}

bool isSixteenByteData(const HexRecord& record) {
    return record.type == RecordType::Data && record.count == EdidCapture::kRecordSize;
}

}  // namespace

std::string modelNameOf(std::span<const std::uint8_t, kModelNameLength> text) {
    std::string name;
    for (auto b : text) name += (b >= 0x21 && b <= 0x7F) ? static_cast<char>(b) : ' ';
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string serialTextOf(std::span<const std::uint8_t, kModelNameLength> text) {
    std::string serial;
    for (auto b : text) {
        if (b == 0) break;
        serial += static_cast<char>(b);
    }
    return serial;
}

ImageKind classifyEdid(std::span<const std::uint8_t> block) {
    return (block[kVideoInputOffset] & kDigitalInputBit) ? DviEdid : VgaEdid;
}

std::string edidModelName(std::span<const std::uint8_t> block) {
    return nameAt(block, kEdidModelNameOffset);
}

std::string edidSerialText(std::span<const std::uint8_t> block) {
    if (block.size() < kEdidSerialOffset + kModelNameLength) return {};
    return serialTextOf(block.subspan(kEdidSerialOffset).first<kModelNameLength>());
}

bool EdidCapture::onRecord(const HexRecord& record, std::string& reason) {
    if (captured_.size() == kCaptureSize) return true;
    if (captured_.empty()) {
        if (!isSixteenByteData(record)) return true;
        for (std::size_t j = 0; j <= kLastHeaderOffset; ++j) {
            if (record.data[j] != 0x00 || record.data[j + 1] != 0xFF) continue;  // quick
            if (!std::equal(kEdidHeader.begin(), kEdidHeader.end(), record.data.begin() + j))
                continue;
            captured_.reserve(kCaptureSize);
            captured_.assign(record.data.begin() + j, record.data.begin() + kRecordSize);
            break;
        }
        return true;
    }
    if (!isSixteenByteData(record)) {
        reason = "embedded EDID continues in a record that is not a 16-byte data record";
        return false;
    }
    std::size_t take = std::min(kRecordSize, kCaptureSize - captured_.size());
    captured_.insert(captured_.end(), record.data.begin(), record.data.begin() + take);
    return true;
}

std::string mainFirmwareModelName(std::span<const std::uint8_t> captured) {
    return nameAt(captured,
                  secondHeaderFollows(captured) ? kShiftedModelNameOffset : kEdidModelNameOffset);
}

}  // namespace tarvel
