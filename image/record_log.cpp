#include "image/record_log.h"

#include <cstring>

namespace tarvel {
namespace {

enum Tag : std::uint8_t {
    kChunkEnds = 0,  // the next record is in the next chunk
    kContinuing = 1,
    kWhole = 2,
};

bool continues(const HexRecord& record, std::uint8_t count, std::uint16_t address,
               std::uint64_t delta, std::uint64_t previousDelta) {
    return record.type == RecordType::Data && record.count == count &&
           record.address == static_cast<std::uint16_t>(address + count) && delta == previousDelta;
}

std::uint8_t* putVarint(std::uint8_t* at, std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) *at++ = static_cast<std::uint8_t>(value | 0x80);
    *at++ = static_cast<std::uint8_t>(value);
    return at;
}

const std::uint8_t* getVarint(const std::uint8_t* at, std::uint64_t& value) {
    value = 0;
    for (int shift = 0;; shift += 7) {
        value |= std::uint64_t{*at & 0x7Fu} << shift;
        if ((*at++ & 0x80) == 0) return at;
    }
}

}  // namespace

std::uint8_t* RecordLog::room() {
    if (kChunkSize - used_ > kMaxEncodedRecord) return chunks_.back().get() + used_;
    if (bytesHeld() + kChunkSize > kMaxBytes) {
        chunks_.clear();
        overflowed_ = closed_ = true;
        return nullptr;
    }
    if (!chunks_.empty()) chunks_.back()[used_] = kChunkEnds;
    chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize));
    used_ = 0;
    return chunks_.back().get();
}

void RecordLog::append(const HexRecord& record, std::uint64_t fileEnd) {
    if (closed_) return;
    std::uint8_t* at = room();
    if (!at) return;
    const std::uint8_t* start = at;
    const std::uint64_t delta = fileEnd - previous_.fileEnd;
    if (continues(record, previous_.count, previous_.address, delta, previous_.delta)) {
        *at++ = kContinuing;
    } else {
        *at++ = kWhole;
        *at++ = static_cast<std::uint8_t>(record.type);
        *at++ = record.count;
        *at++ = static_cast<std::uint8_t>(record.address >> 8);
        *at++ = static_cast<std::uint8_t>(record.address);
        at = putVarint(at, delta);
    }
    std::memcpy(at, record.data.data(), record.count);
    used_ += static_cast<std::size_t>(at - start) + record.count;
    previous_ = {record.count, record.address, fileEnd, delta};
    closed_ = record.type == RecordType::EndOfFile;
}

HexStatus RecordLog::Reader::next(HexRecord& record) {
    before_ = at_;
    if (at_.chunk + 1 < log_.chunks_.size() && log_.chunks_[at_.chunk][at_.offset] == kChunkEnds)
        at_ = {at_.chunk + 1, 0, at_.previous};
    const bool last = at_.chunk + 1 >= log_.chunks_.size();
    if (at_.chunk >= log_.chunks_.size() || (last && at_.offset == log_.used_)) {
        at_.previous.fileEnd = size_;  // as a file is read to its end looking for a colon
        return HexStatus::EndOfFile;
    }
    const std::uint8_t* const start = log_.chunks_[at_.chunk].get() + at_.offset;
    const std::uint8_t* at = start;
    Previous& previous = at_.previous;
    std::uint64_t delta = previous.delta;
    if (*at++ == kContinuing) {
        record.type = RecordType::Data;
        record.count = previous.count;
        record.address = static_cast<std::uint16_t>(previous.address + previous.count);
    } else {
        record.type = static_cast<RecordType>(*at++);
        record.count = *at++;
        record.address = static_cast<std::uint16_t>(at[0] << 8 | at[1]);
        at = getVarint(at + 2, delta);
    }
    std::memcpy(record.data.data(), at, record.count);
    at_.offset += static_cast<std::size_t>(at - start) + record.count;
    previous = {record.count, record.address, previous.fileEnd + delta, delta};
    return HexStatus::Ok;
}

}  // namespace tarvel
