#include "image/small_image_reader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "image/record_source.h"
#include "image/search_small_image.h"

namespace tarvel {
namespace {

enum RecordType : std::uint8_t { Data = 0, EndOfFile = 1, ExtendedLinear = 4 };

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

}  // namespace

ReadingResult readSmallImageRecords(ByteReader& in, SmallImage& image) {
    HexRecord record;
    std::uint64_t start = 0;
    ReadingResult result;
    bool anyRecord = false;
    for (;;) {
        RecordStep step = readLoaderRecord(in, record, start, result);
        if (step == RecordStep::Failed) return result;
        if (step == RecordStep::EndOfFile || record.type == EndOfFile) break;
        if (record.type == ExtendedLinear)
            return ReadingResult::failAt(
                start, "extended linear address record (type 4) in a small image");
        if (record.type == Data && !storeData(record, image))
            return ReadingResult::failAt(
                start,
                "data record ends at " + hex4(record.address + record.count) + ", above 0x8000");
        anyRecord = true;
    }
    if (!anyRecord)
        return ReadingResult::fail("no record other than an end-of-file record in the file");
    return result;
}

ReadingResult readSmallImage(ByteReader& in, ImageFindings& findings) {
    auto image = std::make_unique<SmallImage>();
    ReadingResult result = readSmallImageRecords(in, *image);
    if (!result.ok) return result;
    return searchSmallImage(*image, findings);
}

}  // namespace tarvel
