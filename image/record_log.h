#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "image/intel_hex.h"
#include "image/record_source.h"

namespace tarvel {

// The valid records of an image file up to its first end-of-file record, kept in memory
// as the load decodes them, so that the update sends exactly what was checked without the
// file. About the size of the image's data: a data record that continues the one before
// it (same count, the next address, the same distance in the file) costs one byte beyond
// its data. Memory comes in fixed chunks, so that growing never copies what is held.
class RecordLog {
  public:
    // More than an update holds: a log that would grow beyond it keeps nothing.
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    // Adds a record that ended at fileEnd in the file. After an end-of-file record, or
    // once the log has overflowed, records are no longer kept.
    void append(const HexRecord& record, std::uint64_t fileEnd);

    bool overflowed() const { return overflowed_; }
    // The memory the records take.
    std::size_t bytesHeld() const { return chunks_.size() * kChunkSize; }

    // Replays the records, then HexStatus::EndOfFile.
    class Reader;

  private:
    static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
    // Tag, type, count, address, position delta (at most ten bytes) and the data.
    static constexpr std::size_t kMaxEncodedRecord = 1 + 1 + 1 + 2 + 10 + 255;

    // What a continuing record repeats of the one before it.
    struct Previous {
        std::uint8_t count = 0;
        std::uint16_t address = 0;
        std::uint64_t fileEnd = 0;
        std::uint64_t delta = 0;
    };

    std::uint8_t* room();

    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::size_t used_ = kChunkSize;  // in the last chunk
    Previous previous_;
    bool closed_ = false;
    bool overflowed_ = false;
};

class RecordLog::Reader final : public RecordSource {
  public:
    // fileSize: the size of the file the log was taken from.
    Reader(const RecordLog& log, std::uint64_t fileSize) : log_(log), size_(fileSize) {}

    HexStatus next(HexRecord& record) override;
    std::uint64_t position() const override { return at_.previous.fileEnd; }
    void repeatLast() override { at_ = before_; }
    void restart() override { at_ = before_ = {}; }
    std::uint64_t size() const override { return size_; }
    std::uint64_t lineOf(std::uint64_t) override { return 0; }

  private:
    struct Place {
        std::size_t chunk = 0;
        std::size_t offset = 0;
        Previous previous;
    };

    const RecordLog& log_;
    std::uint64_t size_;
    Place at_;
    Place before_;
};

}  // namespace tarvel
