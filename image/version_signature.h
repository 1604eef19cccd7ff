#pragma once
#include <cstdint>
#include <string>

#include "image/hex_record.h"

namespace tarvel {

// Finds the version a main firmware image carries: the data record after the lower
// signature ("June 18, 2007 6:", below upper address 0x80) holds it in bytes 12 to 14;
// after the upper signature ("Jan 28, 2010 17:") and the next extended address record,
// the next data record holds it as text.
class VersionSignature {
  public:
    enum State : std::uint8_t { Searching = 0, UpperSeen = 1, VersionNext = 2, Done = 3 };
    static constexpr std::uint32_t kUpperRegion = 0x80;

    // upperAddress already includes a type 4 record's own change.
    void onRecord(const HexRecord& record, std::uint32_t upperAddress);

    State state() const { return state_; }
    // Meaningful when found(); a record too short to hold the version gives none.
    bool found() const { return found_; }
    const std::string& version() const { return version_; }

  private:
    State state_ = Searching;
    bool found_ = false;
    std::string version_;
};

// "V%d.0%d%c" or "V%d.%d%c" from major, minor and suffix bytes (a suffix outside
// 0x20..0x7E becomes a blank).
std::string numberedVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t suffix);
// The leading printable bytes (0x20..0x7E) of the record's data.
std::string textVersion(const HexRecord& record);

}  // namespace tarvel
