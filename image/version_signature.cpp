#include "image/version_signature.h"

#include <cstdio>
#include <cstring>

namespace tarvel {
namespace {

constexpr char kLowerSignature[] = "June 18, 2007 6:";
constexpr char kUpperSignature[] = "Jan 28, 2010 17:";
constexpr std::size_t kSignatureSize = 16;
constexpr std::size_t kMajorOffset = 12;  // then minor, then suffix
constexpr std::uint8_t kDataType = 0;
constexpr std::uint8_t kExtendedLinearType = 4;

bool isPrintable(std::uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}

bool isSignature(const HexRecord& record, const char* signature) {
    return record.type == kDataType && record.count == kSignatureSize &&
           std::memcmp(record.data.data(), signature, kSignatureSize) == 0;
}

}  // namespace

std::string numberedVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t suffix) {
    char text[24];
    char shown = isPrintable(suffix) ? static_cast<char>(suffix) : ' ';
    std::snprintf(text, sizeof text, minor < 10 ? "V%d.0%d%c" : "V%d.%d%c", major, minor, shown);
    return text;
}

std::string textVersion(const HexRecord& record) {
    std::string text;
    for (std::size_t i = 0; i < record.count && isPrintable(record.data[i]); ++i)
        text += static_cast<char>(record.data[i]);
    return text;
}

void VersionSignature::onRecord(const HexRecord& record, std::uint32_t upperAddress) {
    bool upper = upperAddress >= kUpperRegion;
    switch (state_) {
        case Searching:
            if (isSignature(record, upper ? kUpperSignature : kLowerSignature))
                state_ = upper ? UpperSeen : VersionNext;
            break;
        case UpperSeen:
            if (upper && record.type == kExtendedLinearType) state_ = VersionNext;
            break;
        case VersionNext:
            if (record.type != kDataType) break;
            state_ = Done;
            if (upper) {
                version_ = textVersion(record);
                found_ = true;
            } else if (record.count > kMajorOffset + 2) {
                version_ = numberedVersion(record.data[kMajorOffset], record.data[kMajorOffset + 1],
                                           record.data[kMajorOffset + 2]);
                found_ = true;
            }
            break;
        case Done:
            break;
    }
}

}  // namespace tarvel
