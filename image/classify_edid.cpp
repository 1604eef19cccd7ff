#include "image/classify_edid.h"

#include "image/image_kind.h"

namespace tarvel {
namespace {
constexpr std::size_t kVideoInputOffset = 20;
constexpr std::uint8_t kDigitalInputBit = 0x80;
}  // namespace

std::uint8_t classifyEdid(std::span<const std::uint8_t> block) {
    return (block[kVideoInputOffset] & kDigitalInputBit) ? DviEdid : VgaEdid;
}

}  // namespace tarvel
