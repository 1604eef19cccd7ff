#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tarvel {

// SHA-256 (FIPS 180-4), fed in pieces. Written here rather than taken from libssl or
// nettle because tarvel-flash also builds for Windows with MinGW, where Debian ships
// neither for that target; one implementation serves both builds.
class Sha256 {
  public:
    Sha256();
    void add(std::span<const std::uint8_t> bytes);
    std::array<std::uint8_t, 32> finish();
    // The digest as 64 lower-case hex digits.
    std::string finishHex();

  private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// The file's SHA-256 as hex, or nothing when it cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& file);

}  // namespace tarvel
