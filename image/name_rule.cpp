#include "image/name_rule.h"

namespace tarvel {

std::string applyNameRule(std::span<const std::uint8_t, kEdidNameLength> bytes) {
    std::string name;
    for (auto b : bytes) name += (b >= 0x21 && b <= 0x7F) ? static_cast<char>(b) : ' ';
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

std::string serialTextOf(std::span<const std::uint8_t, kEdidNameLength> bytes) {
    std::string text;
    for (auto b : bytes) {
        if (b == 0) break;
        text += static_cast<char>(b);
    }
    return text;
}

}  // namespace tarvel
