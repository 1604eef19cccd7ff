#pragma once
#include <cstdint>
#include <string>

namespace tarvel {

// What an image file holds. Other modules compare the numbers: below 2 is main
// firmware, 5 and 6 are EDID dumps.
enum ImageKind : std::uint8_t {
    MainFirmwareA = 0,
    MainFirmwareB = 1,
    SubMicroTqr = 2,
    SubMicroTqm = 3,
    McuBoard = 4,
    VgaEdid = 5,
    DviEdid = 6,
    Unidentified = 0xFF,  // only while a load runs
};

inline bool isMainFirmware(ImageKind kind) {
    return kind < 2;
}
inline bool isSubMicroFamily(ImageKind kind) {
    return kind >= 2 && kind <= 4;
}
inline bool isEdid(ImageKind kind) {
    return kind == VgaEdid || kind == DviEdid;
}

// "MainFirmwareA" ... "DviEdid", "Unidentified"; "kind N" for a number without a name.
std::string kindName(ImageKind kind);

}  // namespace tarvel
