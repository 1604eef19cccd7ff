#include "image/image_kind.h"

#include <array>

namespace tarvel {

std::string kindName(ImageKind kind) {
    static constexpr std::array<const char*, 7> kNames = {
        "MainFirmwareA", "MainFirmwareB", "SubMicroTqr", "SubMicroTqm",
        "McuBoard",      "VgaEdid",       "DviEdid"};
    if (kind < kNames.size()) return kNames[kind];
    if (kind == Unidentified) return "Unidentified";
    return "kind " + std::to_string(kind);
}

}  // namespace tarvel
