#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/piece_hasher.h"
#include "image/sha256.h"

namespace tarvel {

// Sequential reader over a file (or a memory block, for tests and fuzzing) with a
// position that can be remembered and returned to. Reads go through a fixed buffer, so
// even the largest image is streamed without a memory copy of the file.
class ByteReader {
  public:
    static constexpr int kEnd = -1;
    // A file is read in pieces of this size: large enough that a file of zeros or a disk
    // image chosen by mistake passes at the speed of memory.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    // Opens a file for reading; nullptr when it cannot be opened.
    static std::unique_ptr<ByteReader> openFile(const std::string& path);
    // Reads from a copy of the given bytes.
    static std::unique_ptr<ByteReader> fromBytes(std::span<const std::uint8_t> bytes);

    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Next byte (0..255) or kEnd at the end of the data or on a read error.
    int next() {
        if (pos_ < fill_) return buffer_[pos_++];
        return refill();
    }
    // The bytes already in the buffer from the position on (empty when a refill is
    // due), for decoders that scan the buffer directly; skip() moves past some of them.
    std::span<const std::uint8_t> buffered() const { return {buffer_.data() + pos_, fill_ - pos_}; }
    void skip(std::size_t count) { pos_ += count; }  // count <= buffered().size()
    // Reads up to out.size() bytes; returns the count (smaller only at the end).
    std::size_t read(std::span<std::uint8_t> out);
    std::uint64_t position() const { return bufferStart_ + pos_; }
    void seek(std::uint64_t position);
    std::uint64_t size() const { return size_; }

    // Feeds every byte of the file, once, to the reader's digest as it is read, on a thread
    // beside the reading: a seek back does not feed it again. From the start of the file
    // only. The reader keeps the digest, so that it lives as long as the thread feeding it.
    void hashAsRead();
    // Reads on to the end, so that the digest has had every byte; returns how many bytes
    // were read in all.
    std::uint64_t readToEnd();
    // The SHA-256 of every byte of the file; after readToEnd().
    std::array<std::uint8_t, 32> finishDigest() { return digest_.finish(); }

  private:
    ByteReader() = default;
    int refill();

    std::FILE* file_ = nullptr;
    std::vector<std::uint8_t> buffer_;        // without a file: the whole data
    std::vector<std::uint8_t> hashedBuffer_;  // the piece before, which the hasher may read
    std::size_t pos_ = 0;
    std::size_t fill_ = 0;
    std::uint64_t bufferStart_ = 0;
    std::uint64_t size_ = 0;
    Sha256 digest_;
    std::unique_ptr<PieceHasher> hasher_;       // after digest_, so that it stops first
    std::uint64_t hashed_ = 0;                  // the bytes handed to the hasher
    const std::uint8_t* handedOver_ = nullptr;  // the buffer of the piece last handed over
};

}  // namespace tarvel
