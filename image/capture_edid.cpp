#include "image/capture_edid.h"

#include <algorithm>
#include <array>

namespace tarvel {
namespace {

constexpr std::array<std::uint8_t, 8> kEdidHeader = {0x00, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0x00};

bool isSixteenByteData(const HexRecord& record) {
    return record.type == 0 && record.count == EdidCapture::kRecordSize;
}

}  // namespace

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

}  // namespace tarvel
