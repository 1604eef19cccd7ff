#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/byte_reader.h"
#include "image/image_reading.h"

namespace tarvel {

// The small file reading: a sub-micro or MCU-board image of at most 32 KB, read whole
// into memory and identified by a pattern in it.

inline constexpr std::size_t kSmallImageSize = 0x8000;
// Images up to this end address are sub-micro images, larger ones MCU-board images.
inline constexpr std::uint32_t kSubMicroMaxEnd = 0x2000;

// The memory of a small image as its data records wrote it. Bytes no record wrote, and
// any read beyond the memory, give 0xFF, as erased flash does.
struct SmallImage {
    std::array<std::uint8_t, kSmallImageSize> memory;
    std::uint32_t highestEnd = 0;  // just past the last byte of the highest data record

    SmallImage() { memory.fill(0xFF); }
    std::uint8_t at(std::size_t address) const {
        return address < memory.size() ? memory[address] : 0xFF;
    }
};

// Reads the records of a small image into memory (16-bit addresses below 0x8000, no
// extended addresses) up to the end-of-file record, keeping them for the update. Does not
// identify it.
ReadingResult readSmallImageRecords(ByteReader& in, SmallImage& image, RecordLog& kept);

// Identifies a small image: SubMicroTqr, SubMicroTqm or McuBoard with its version, or
// fails when its pattern is not found.
ReadingResult searchSmallImage(const SmallImage& image, ImageFindings& findings);

// "V0.%X%X" from the two halves of a version byte.
std::string smallImageVersion(std::uint8_t versionByte);

// The records, then the search that identifies them.
ReadingResult readSmallImage(ByteReader& in, ImageFindings& findings);

}  // namespace tarvel
