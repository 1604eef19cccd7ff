#pragma once
#include <cstdint>
#include <string>

namespace tarvel {

// "MainFirmwareA" ... "DviEdid", "Unidentified"; "kind N" for a number without a name.
std::string kindName(std::uint8_t kind);

}  // namespace tarvel
