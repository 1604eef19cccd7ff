#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

#include "image/sha256.h"

namespace tarvel {

// Feeds pieces of a file to a digest on a thread of its own, one piece at a time, so that
// hashing the largest image files costs no time beside their decoding. A piece must stay
// unchanged until the next add() returns, or wait() does.
class PieceHasher {
  public:
    explicit PieceHasher(Sha256& digest);
    ~PieceHasher();  // after the pieces given are hashed
    PieceHasher(const PieceHasher&) = delete;
    PieceHasher& operator=(const PieceHasher&) = delete;

    // Waits for the piece before it, then hands this one over.
    void add(std::span<const std::uint8_t> piece);
    // Returns once every piece given has gone into the digest.
    void wait();

  private:
    void run();

    Sha256& digest_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::span<const std::uint8_t> piece_;
    bool hashing_ = false;  // piece_ is given and not yet hashed
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tarvel
