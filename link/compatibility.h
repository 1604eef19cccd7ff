#pragma once
#include <cstdint>
#include <string>

namespace tarvel {

// False only when a model name is on hand for the display (identityState 1 or 2), the
// image is main firmware, and the display's model name does not contain the image's
// model name as an exact, case-sensitive run of characters.
bool IsDisplayCompatible(std::uint8_t kind, const std::string& modelName,
                         std::uint8_t identityState, const std::string& displayModelId);

}  // namespace tarvel
