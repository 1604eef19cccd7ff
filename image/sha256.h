#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tarvel {

// SHA-256 (FIPS 180-4), fed in pieces. Written here rather than taken from a library
// because tarvel-flash also builds for Windows with MinGW: Debian ships libssl and nettle
// for no such target, and libgcrypt only as a 6.5 MB LGPL DLL that wants process-wide
// initialisation before any thread; one small implementation serves both builds. Where
// the processor has SHA extensions they do the rounds, as the load hashes every byte of
// the largest image files as they pass.
class Sha256 {
  public:
    enum class Engine { Fastest, Portable };
    explicit Sha256(Engine engine = Engine::Fastest);
    void add(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 32> finish();
    // The digest as 64 lower-case hex digits.
    std::string finishHex();
    bool usesShaExtensions() const;

  private:
    void compress(const std::uint8_t* block);
    void compressBlocks(const std::uint8_t* data, std::size_t blocks);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
    bool useExtensions_ = false;
};

// The SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace tarvel
