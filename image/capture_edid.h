#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/hex_record.h"

namespace tarvel {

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

}  // namespace tarvel
