#include "image/piece_hasher.h"

namespace tarvel {

PieceHasher::PieceHasher(Sha256& digest) : digest_(digest), thread_([this] { run(); }) {}

PieceHasher::~PieceHasher() {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !hashing_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PieceHasher::add(std::span<const std::uint8_t> piece) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !hashing_; });
        piece_ = piece;
        hashing_ = true;
    }
    changed_.notify_all();
}

void PieceHasher::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !hashing_; });
}

void PieceHasher::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return hashing_ || stopping_; });
        if (!hashing_) return;
        const std::span<const std::uint8_t> piece = piece_;
        lock.unlock();
        digest_.add(piece);
        lock.lock();
        hashing_ = false;
        changed_.notify_all();
    }
}

}  // namespace tarvel
