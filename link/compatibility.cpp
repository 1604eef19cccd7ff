#include "link/compatibility.h"

#include "image/image_kind.h"

namespace tarvel {

bool IsDisplayCompatible(std::uint8_t kind, const std::string& modelName,
                         std::uint8_t identityState, const std::string& displayModelId) {
    const bool modelNameOnHand = identityState == 1 || identityState == 2;
    if (!modelNameOnHand || !isMainFirmware(kind)) return true;
    return displayModelId.find(modelName) != std::string::npos;
}

}  // namespace tarvel
