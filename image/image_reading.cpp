#include "image/image_reading.h"

namespace tarvel {

RecordStep readImageRecord(ByteReader& in, HexRecord& record, std::uint64_t& recordStart,
                           ReadingResult& failure, RecordLog& kept) {
    recordStart = in.position();
    HexStatus status = decodeHexRecord(in, record);
    if (status == HexStatus::Ok) {
        kept.append(record, in.position());
        return RecordStep::Record;
    }
    if (status == HexStatus::EndOfFile) return RecordStep::EndOfFile;
    failure = ReadingResult::failAt(recordStart, describeHexStatus(status));
    return RecordStep::Failed;
}

}  // namespace tarvel
