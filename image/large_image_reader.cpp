#include "image/large_image_reader.h"

#include <cstdio>
#include <string>

#include "image/capture_edid.h"
#include "image/hex_text.h"
#include "image/image_kind.h"
#include "image/record_source.h"
#include "image/version_signature.h"

namespace tarvel {
namespace {

enum RecordType : std::uint8_t { ExtendedSegment = 2, StartSegment = 3, ExtendedLinear = 4 };

// Main firmware lives at and above this upper address.
constexpr std::uint32_t kLowestUpperAddress = 0x60;

std::string hexBytes(const HexRecord& record) {
    return hexText(std::span(record.data.data(), record.count), " ");
}

// The kind a start segment record gives; Unidentified for a value not accepted.
std::uint8_t kindOfStartSegment(const HexRecord& record) {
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
        case ExtendedLinear:
            if (record.count < 2) return "extended linear address record has no address";
            upper = std::uint32_t{record.data[0]} << 8 | record.data[1];
            if (upper < kLowestUpperAddress)
                return "extended linear address " + hexBytes(record) + " is below 00 60";
            return {};
        case ExtendedSegment:
            return "extended segment address record (type 2) in a large image";
        case StartSegment: {
            std::uint8_t kind = kindOfStartSegment(record);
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
        RecordStep step = readLoaderRecord(in, record, start, result);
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
