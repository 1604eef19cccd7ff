#pragma once
#include <cstdint>

#include "image/byte_reader.h"
#include "image/intel_hex.h"

namespace tarvel {

// The records of an image one after another, as the update reads them: decoded from a
// file, or replayed from what the load kept of one. Positions are those of the file.
class RecordSource {
  public:
    virtual ~RecordSource() = default;

    // The next record, as decodeHexRecord gives it.
    virtual HexStatus next(HexRecord& record) = 0;
    // Where the reading stands in the file: just past the last record given.
    virtual std::uint64_t position() const = 0;
    // The next call of next() gives the last record again.
    virtual void repeatLast() = 0;
    // Back to the first record.
    virtual void restart() = 0;
    // The size of the file the records come from.
    virtual std::uint64_t size() const = 0;
    // The 1-based line of the first record at or after recordStart; 0 when the source
    // does not know the file's lines.
    virtual std::uint64_t lineOf(std::uint64_t recordStart) = 0;
};

// The records of a file as its reader decodes them.
class FileRecords final : public RecordSource {
  public:
    explicit FileRecords(ByteReader& in) : in_(in) {}

    HexStatus next(HexRecord& record) override {
        start_ = in_.position();
        return decodeHexRecord(in_, record);
    }
    std::uint64_t position() const override { return in_.position(); }
    void repeatLast() override { in_.seek(start_); }
    void restart() override { in_.seek(0); }
    std::uint64_t size() const override { return in_.size(); }
    std::uint64_t lineOf(std::uint64_t recordStart) override {
        return lineOfRecord(in_, recordStart);
    }

  private:
    ByteReader& in_;
    std::uint64_t start_ = 0;
};

}  // namespace tarvel
