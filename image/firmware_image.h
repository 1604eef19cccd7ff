#pragma once
#include <cstdint>
#include <string>

#include "image/image_kind.h"

namespace tarvel {

// What a successful load leaves behind. No image bytes survive a load: the update
// reads the file again by itself.
struct FirmwareImage {
    std::uint8_t kind = MainFirmwareA;
    std::string modelName;
    std::string version;
    std::string releaseDate;
    std::string fileName;
};

}  // namespace tarvel
