#include "link/model_name.h"

namespace tarvel {

std::string cleanModelName(std::span<const std::uint8_t> characters) {
    std::string name;
    for (std::uint8_t c : characters) name += (c > 0x7F || c <= 0x20) ? ' ' : static_cast<char>(c);
    name.erase(name.find_last_not_of(' ') + 1);
    return name;
}

}  // namespace tarvel
