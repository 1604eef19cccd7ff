#include "image/byte_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tarvel {
namespace {

bool seekFile(std::FILE* f, std::uint64_t offset) {
#if defined(_WIN32)
    return _fseeki64(f, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::uint64_t fileLength(std::FILE* f) {
#if defined(_WIN32)
    if (_fseeki64(f, 0, SEEK_END) != 0) return 0;
    long long end = _ftelli64(f);
#else
    if (fseeko(f, 0, SEEK_END) != 0) return 0;
    off_t end = ftello(f);
#endif
    seekFile(f, 0);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

// Folders, pipes, sockets and devices are no image files. A folder opens for reading on
// some systems but holds no bytes; opening a pipe blocks until a writer comes, and a
// device such as /dev/zero never ends, which would hang page 1 at every start with it
// chosen. Returns the error for such a path, 0 for anything else (a regular file, or a
// type the system does not tell), which is tried.
int notAnImageFile(const std::string& path) {
    using std::filesystem::file_type;
    std::error_code ec;
    switch (std::filesystem::status(path, ec).type()) {
        case file_type::directory:
            return EISDIR;
        case file_type::fifo:
        case file_type::socket:
        case file_type::character:
        case file_type::block:
            return EINVAL;
        default:
            return 0;
    }
}
}  // namespace

std::unique_ptr<ByteReader> ByteReader::openFile(const std::string& path) {
    if (int error = notAnImageFile(path)) {
        errno = error;
        return nullptr;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    std::unique_ptr<ByteReader> r(new ByteReader());
    r->file_ = f;
    r->size_ = fileLength(f);
    r->buffer_.resize(kBufferSize);
    return r;
}

std::unique_ptr<ByteReader> ByteReader::fromBytes(std::span<const std::uint8_t> bytes) {
    std::unique_ptr<ByteReader> r(new ByteReader());
    r->buffer_.assign(bytes.begin(), bytes.end());
    r->size_ = r->buffer_.size();
    r->fill_ = r->buffer_.size();
    return r;
}

ByteReader::~ByteReader() {
    hasher_.reset();  // before the buffers it reads go
    if (file_) std::fclose(file_);
}

int ByteReader::refill() {
    if (!file_) return kEnd;
    bufferStart_ += fill_;
    pos_ = 0;
    // The hasher may still read the piece before: this one goes into the other buffer. After a
    // seek back, pieces already hashed are read again without handing any over, so the
    // buffer read into can be the one last handed over: its hashing must be done first.
    if (hasher_) {
        std::swap(buffer_, hashedBuffer_);
        if (handedOver_ == buffer_.data()) hasher_->wait();
    }
    fill_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    const std::uint64_t end = bufferStart_ + fill_;
    if (hasher_ && bufferStart_ <= hashed_ && end > hashed_) {
        hasher_->add(std::span(buffer_).subspan(static_cast<std::size_t>(hashed_ - bufferStart_),
                                                static_cast<std::size_t>(end - hashed_)));
        handedOver_ = buffer_.data();
        hashed_ = end;
    }
    if (fill_ == 0) return kEnd;
    return buffer_[pos_++];
}

std::size_t ByteReader::read(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        if (pos_ == fill_) {
            int c = refill();
            if (c == kEnd) break;
            --pos_;
        }
        std::size_t n = std::min(out.size() - done, fill_ - pos_);
        std::memcpy(out.data() + done, buffer_.data() + pos_, n);
        pos_ += n;
        done += n;
    }
    return done;
}

void ByteReader::hashAsRead() {
    if (!file_) {  // memory: the whole data is there already
        digest_.add(buffer_);
        hashed_ = buffer_.size();
        return;
    }
    hashedBuffer_.resize(buffer_.size());
    hasher_ = std::make_unique<PieceHasher>(digest_);
}

std::uint64_t ByteReader::readToEnd() {
    pos_ = fill_;
    while (refill() != kEnd) pos_ = fill_;
    if (hasher_) hasher_->wait();
    return position();
}

void ByteReader::seek(std::uint64_t position) {
    if (position >= bufferStart_ && position <= bufferStart_ + fill_) {
        pos_ = static_cast<std::size_t>(position - bufferStart_);
        return;
    }
    if (!file_) {  // memory: the whole data is the buffer
        pos_ = fill_;
        return;
    }
    seekFile(file_, position);
    bufferStart_ = position;
    pos_ = 0;
    fill_ = 0;
}

}  // namespace tarvel
