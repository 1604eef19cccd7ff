#include "image/small_image.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "image/image_kind.h"

namespace tarvel {
namespace {

std::string hex4(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

// Stores one data record; false when it would end above the memory.
bool storeData(const HexRecord& record, SmallImage& image) {
    std::uint32_t end = std::uint32_t{record.address} + record.count;
    if (end > image.highestEnd) {
        image.highestEnd = end;
        if (end > kSmallImageSize) return false;
    }
    std::copy_n(record.data.begin(), record.count, image.memory.begin() + record.address);
    return true;
}

// 0xFF, 0x00, then 13 times 0xFF.
constexpr std::array<std::uint8_t, 15> kSubMicroPattern = {
    0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::string_view kMcuText = "Firmware Version";
constexpr std::size_t kTqrMarkerOffset = 61;  // from the pattern
constexpr std::uint8_t kTqrMarker = 0xA5;

bool subMicroPatternAt(const SmallImage& image, std::size_t p) {
    for (std::size_t i = 0; i < kSubMicroPattern.size(); ++i)
        if (image.at(p + i) != kSubMicroPattern[i]) return false;
    std::uint8_t dash = image.at(p + 15);
    return (dash == 0x2D || dash == 0x6D) && image.at(p + 16) == 0x00 && image.at(p + 17) == 0x18 &&
           image.at(p + 18) == 0x00 && image.at(p + 19) == 0x00;
}

bool mcuTextAt(const SmallImage& image, std::size_t p) {
    for (std::size_t i = 0; i < kMcuText.size(); ++i)
        if (image.at(p + i) != static_cast<std::uint8_t>(kMcuText[i])) return false;
    return true;
}

// The lowest offset from 1 on below limit where found() holds; 0 when there is none
// (a pattern at offset 0 is never looked for).
template <typename Found>
std::size_t lowestOffset(std::int64_t limit, Found found) {
    for (std::int64_t p = 1; p < limit; ++p)
        if (found(static_cast<std::size_t>(p))) return static_cast<std::size_t>(p);
    return 0;
}

ReadingResult searchSubMicro(const SmallImage& image, ImageFindings& findings) {
    std::size_t p = lowestOffset(std::int64_t{image.highestEnd} - 14,
                                 [&](std::size_t at) { return subMicroPatternAt(image, at); });
    if (p == 0) return ReadingResult::fail("no sub-micro pattern in the image");
    findings.kind = image.at(p + kTqrMarkerOffset) == kTqrMarker ? SubMicroTqr : SubMicroTqm;
    findings.version = smallImageVersion(image.at(p - 1));
    return ReadingResult::success();
}

ReadingResult searchMcuBoard(const SmallImage& image, ImageFindings& findings) {
    std::size_t p = lowestOffset(std::int64_t{image.highestEnd} - 15,
                                 [&](std::size_t at) { return mcuTextAt(image, at); });
    if (p == 0) return ReadingResult::fail("no \"Firmware Version\" text in the image");
    findings.kind = McuBoard;
    findings.version = smallImageVersion(image.at(p + kMcuText.size()));
    return ReadingResult::success();
}

}  // namespace

ReadingResult readSmallImageRecords(ByteReader& in, SmallImage& image, RecordLog& kept) {
    HexRecord record;
    std::uint64_t start = 0;
    ReadingResult result;
    bool anyRecord = false;
    for (;;) {
        RecordStep step = readImageRecord(in, record, start, result, kept);
        if (step == RecordStep::Failed) return result;
        if (step == RecordStep::EndOfFile || record.type == RecordType::EndOfFile) break;
        if (record.type == RecordType::ExtendedLinearAddress)
            return ReadingResult::failAt(
                start, "extended linear address record (type 4) in a small image");
        if (record.type == RecordType::Data && !storeData(record, image))
            return ReadingResult::failAt(
                start,
                "data record ends at " + hex4(record.address + record.count) + ", above 0x8000");
        anyRecord = true;
    }
    if (!anyRecord)
        return ReadingResult::fail("no record other than an end-of-file record in the file");
    return result;
}

std::string smallImageVersion(std::uint8_t versionByte) {
    char text[8];
    std::snprintf(text, sizeof text, "V0.%X%X", versionByte >> 4, versionByte & 0x0F);
    return text;
}

ReadingResult searchSmallImage(const SmallImage& image, ImageFindings& findings) {
    if (image.highestEnd <= kSubMicroMaxEnd) return searchSubMicro(image, findings);
    return searchMcuBoard(image, findings);
}

ReadingResult readSmallImage(ByteReader& in, ImageFindings& findings) {
    auto image = std::make_unique<SmallImage>();
    ReadingResult result = readSmallImageRecords(in, *image, findings.records);
    if (!result.ok) return result;
    return searchSmallImage(*image, findings);
}

}  // namespace tarvel
