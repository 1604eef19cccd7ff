#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/image_kind.h"
#include "image/intel_hex.h"

namespace tarvel {

// What this system reads from an EDID block: where it starts, whether the display input
// is digital, and the texts of two descriptors.

inline constexpr std::size_t kEdidSize = 256;  // the base block and one extension
inline constexpr std::size_t kEdidBlockSize = 128;
inline constexpr std::array<std::uint8_t, 8> kEdidHeader = {0x00, 0xFF, 0xFF, 0xFF,
                                                            0xFF, 0xFF, 0xFF, 0x00};

// A model name is 13 characters: the text of an EDID descriptor, and the name field of
// the display's "MNA" answer.
inline constexpr std::size_t kModelNameLength = 13;
// Offsets of the descriptor texts within an EDID block.
inline constexpr std::size_t kEdidModelNameOffset = 113;  // fourth descriptor
inline constexpr std::size_t kEdidSerialOffset = 77;      // second descriptor

// The model name rule, for an image's EDID and for the display's answer alike: every
// byte outside 0x21..0x7F becomes a blank and the trailing blanks are cut off, so that the
// two names compare.
std::string modelNameOf(std::span<const std::uint8_t, kModelNameLength> text);

// The serial text page 1 suggests: the descriptor bytes as they are, up to the first
// zero byte.
std::string serialTextOf(std::span<const std::uint8_t, kModelNameLength> text);

// VgaEdid or DviEdid, from the digital-input bit (bit 7) of the block's byte 20.
ImageKind classifyEdid(std::span<const std::uint8_t> block);

// The model name and the suggested serial text of an EDID block; empty for a block too
// short to hold them.
std::string edidModelName(std::span<const std::uint8_t> block);
std::string edidSerialText(std::span<const std::uint8_t> block);

// Collects the first EDID embedded in a main firmware image: up to 136 bytes from its
// header on, which must come in consecutive 16-byte data records.
class EdidCapture {
  public:
    static constexpr std::size_t kCaptureSize = 136;
    static constexpr std::size_t kRecordSize = 16;
    // A header starting later in a record is not seen.
    static constexpr std::size_t kLastHeaderOffset = 8;

    // Examines one valid record; false, with the reason, when a record other than a
    // 16-byte data record comes while collecting.
    bool onRecord(const HexRecord& record, std::string& reason);

    std::span<const std::uint8_t> captured() const { return captured_; }

  private:
    std::vector<std::uint8_t> captured_;
};

// The model name in the bytes captured from a main firmware image's embedded EDID;
// empty when too few were captured.
std::string mainFirmwareModelName(std::span<const std::uint8_t> captured);

}  // namespace tarvel
