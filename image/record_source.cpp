#include "image/record_source.h"

namespace tarvel {

RecordStep readLoaderRecord(ByteReader& in, HexRecord& record, std::uint64_t& recordStart,
                            ReadingResult& failure) {
    recordStart = in.position();
    HexStatus status = decodeHexRecord(in, record);
    if (status == HexStatus::Ok) return RecordStep::Record;
    if (status == HexStatus::EndOfFile) return RecordStep::EndOfFile;
    failure = ReadingResult::failAt(recordStart, describeHexStatus(status));
    return RecordStep::Failed;
}

std::uint64_t lineOfRecord(ByteReader& in, std::uint64_t recordStart) {
    in.seek(0);
    std::uint64_t line = 1;
    for (;;) {
        int c = in.next();
        if (c == ByteReader::kEnd) break;
        if (c == ':' && in.position() > recordStart) break;
        if (c == '\n') ++line;
    }
    return line;
}

}  // namespace tarvel
