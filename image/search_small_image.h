#pragma once
#include <cstdint>
#include <string>

#include "image/image_findings.h"
#include "image/small_image.h"

namespace tarvel {

// Images up to this end address are sub-micro images, larger ones MCU-board images.
inline constexpr std::uint32_t kSubMicroMaxEnd = 0x2000;

// "V0.%X%X" from the two halves of a version byte.
std::string smallImageVersion(std::uint8_t versionByte);

// Identifies a small image: SubMicroTqr, SubMicroTqm or McuBoard with its version, or
// fails when its pattern is not found.
ReadingResult searchSmallImage(const SmallImage& image, ImageFindings& findings);

}  // namespace tarvel
