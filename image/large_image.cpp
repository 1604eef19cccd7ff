#include "image/large_image.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "base/hex_text.h"
#include "image/edid_block.h"
#include "image/image_kind.h"
#include "image/intel_hex.h"

namespace tarvel {
namespace {

// Main firmware lives at and above this upper address.
constexpr std::uint32_t kLowestUpperAddress = 0x60;

std::string hexBytes(const HexRecord& record) {
    return hexText(std::span(record.data.data(), record.count), " ");
}

// The kind a start segment record gives; Unidentified for a value not accepted.
ImageKind kindOfStartSegment(const HexRecord& record) {
    const auto& d = record.data;
    if (record.count != 4 || d[1] != 0 || d[2] != 0 || d[3] != 0) return Unidentified;
    if (d[0] == 0x60) return MainFirmwareA;
    if (d[0] == 0xA0 || d[0] == 0x80) return MainFirmwareB;
    return Unidentified;
}

// Acts on the record's type; an empty string when it passes, else the reason.
std::string applyRecordType(const HexRecord& record, std::uint32_t& upper,
                            ImageFindings& findings) {
    switch (record.type) {
        case RecordType::ExtendedLinearAddress: {
            std::optional<std::uint32_t> address = upperAddressOf(record);
            if (!address) return "extended linear address record has no address";
            upper = *address;
            if (upper < kLowestUpperAddress)
                return "extended linear address " + hexBytes(record) + " is below 00 60";
            return {};
        }
        case RecordType::ExtendedSegmentAddress:
            return "extended segment address record (type 2) in a large image";
        case RecordType::StartSegmentAddress: {
            ImageKind kind = kindOfStartSegment(record);
            if (kind == Unidentified)
                return "start segment address " + hexBytes(record) +
                       " is not 60, A0 or 80 followed by 00 00 00";
            findings.kind = kind;
            return {};
        }
        default:
            return {};
    }
}

constexpr char kLowerSignature[] = "June 18, 2007 6:";
constexpr char kUpperSignature[] = "Jan 28, 2010 17:";
constexpr std::size_t kSignatureSize = 16;
constexpr std::size_t kMajorOffset = 12;  // then minor, then suffix

bool isPrintable(std::uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}

bool isSignature(const HexRecord& record, const char* signature) {
    return record.type == RecordType::Data && record.count == kSignatureSize &&
           std::memcmp(record.data.data(), signature, kSignatureSize) == 0;
}

// "V%d.0%d%c" or "V%d.%d%c" from major, minor and suffix bytes (a suffix outside
// 0x20..0x7E becomes a blank).
std::string numberedVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t suffix) {
    char text[24];
    char shown = isPrintable(suffix) ? static_cast<char>(suffix) : ' ';
    std::snprintf(text, sizeof text, minor < 10 ? "V%d.0%d%c" : "V%d.%d%c", major, minor, shown);
    return text;
}

// The leading printable bytes (0x20..0x7E) of the record's data.
std::string textVersion(const HexRecord& record) {
    std::string text;
    for (std::size_t i = 0; i < record.count && isPrintable(record.data[i]); ++i)
        text += static_cast<char>(record.data[i]);
    return text;
}

// Follows the records to the version a main firmware image carries.
class VersionSignature {
  public:
    static constexpr std::uint32_t kUpperRegion = 0x80;

    // upperAddress already includes an extended linear address record's own change.
    void onRecord(const HexRecord& record, std::uint32_t upperAddress);

    // Meaningful when found(); a record too short to hold the version gives none.
    bool found() const { return found_; }
    const std::string& version() const { return version_; }

  private:
    enum State : std::uint8_t { Searching, UpperSeen, VersionNext, Done };
    State state_ = Searching;
    bool found_ = false;
    std::string version_;
};

void VersionSignature::onRecord(const HexRecord& record, std::uint32_t upperAddress) {
    bool upper = upperAddress >= kUpperRegion;
    switch (state_) {
        case Searching:
            if (isSignature(record, upper ? kUpperSignature : kLowerSignature))
                state_ = upper ? UpperSeen : VersionNext;
            break;
        case UpperSeen:
            if (upper && record.type == RecordType::ExtendedLinearAddress) state_ = VersionNext;
            break;
        case VersionNext:
            if (record.type != RecordType::Data) break;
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

}  // namespace

ReadingResult readLargeImage(ByteReader& in, ImageFindings& findings) {
    HexRecord record;
    std::uint64_t start = 0;
    std::uint32_t upper = 0;
    EdidCapture edid;
    VersionSignature version;
    ReadingResult result;
    std::string reason;
    for (;;) {
        RecordStep step = readImageRecord(in, record, start, result, findings.records);
        if (step == RecordStep::Failed) return result;
        if (step == RecordStep::EndOfFile) break;
        reason = applyRecordType(record, upper, findings);
        if (!reason.empty() || !edid.onRecord(record, reason))
            return ReadingResult::failAt(start, reason);
        version.onRecord(record, upper);
    }
    findings.edid.assign(edid.captured().begin(), edid.captured().end());
    findings.versionFromSignature = version.found();
    if (version.found()) findings.version = version.version();
    return result;
}

}  // namespace tarvel
