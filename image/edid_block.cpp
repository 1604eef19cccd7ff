#include "image/edid_block.h"

namespace tarvel {

std::string modelNameOf(std::span<const std::uint8_t, kModelNameLength> text) {
    std::string name;
    for (auto b : text) name += (b >= 0x21 && b <= 0x7F) ? static_cast<char>(b) : ' ';
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string serialTextOf(std::span<const std::uint8_t, kModelNameLength> text) {
    std::string serial;
    for (auto b : text) {
        if (b == 0) break;
        serial += static_cast<char>(b);
    }
    return serial;
}

}  // namespace tarvel
