#include <cstdio>
#include <string>

#include "cli/plan.h"
#include "image/hex_record.h"
#include "link/hex_block_reader.h"

namespace tarvel::cli {
namespace {

constexpr std::uint8_t kDataRecord = 0;
constexpr std::uint8_t kEndRecord = 1;
constexpr std::uint8_t kExtendedLinearRecord = 4;

// The line of the first colon at or after the position.
std::size_t lineOfRecord(ByteReader& file, std::uint64_t from) {
    file.seek(0);
    std::size_t line = 1;
    for (int c = file.next(); c != ByteReader::kEnd; c = file.next()) {
        if (c == ':' && file.position() > from) break;
        if (c == '\n') ++line;
    }
    return line;
}

std::string atLine(ByteReader& file, std::uint64_t from, const std::string& what) {
    return "line " + std::to_string(lineOfRecord(file, from)) + ": " + what;
}

}  // namespace

std::string describeFirmwareReadFailure(ByteReader& file) {
    file.seek(0);
    HexRecord record;
    for (;;) {
        std::uint64_t start = file.position();
        HexStatus status = decodeHexRecord(file, record);
        if (status == HexStatus::EndOfFile) return "the file ends without an end-of-file record";
        if (status != HexStatus::Ok) return atLine(file, start, describeHexStatus(status));
        if (record.type == kExtendedLinearRecord && record.count < 2)
            return atLine(file, start, "extended linear address record holds fewer than two bytes");
        if (record.type == kEndRecord)
            return "the update's HEX reader stopped before the end record";
    }
}

std::string describeSubMicroReadFailure(ByteReader& file) {
    file.seek(0);
    HexRecord record;
    for (;;) {
        std::uint64_t start = file.position();
        HexStatus status = decodeHexRecord(file, record);
        if (status == HexStatus::EndOfFile ||
            (status == HexStatus::Ok && record.type == kEndRecord))
            return "the image holds no data";
        if (status != HexStatus::Ok) return atLine(file, start, describeHexStatus(status));
        std::size_t end = std::size_t{record.address} + record.count;
        if (record.type == kDataRecord && end > kCodeBufferSize) {
            char text[96];
            std::snprintf(text, sizeof text,
                          "data record ends at 0x%zX, above the 32 KB code buffer", end);
            return atLine(file, start, text);
        }
    }
}

}  // namespace tarvel::cli
