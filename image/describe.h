#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "image/firmware_image.h"
#include "image/image_findings.h"

namespace tarvel {

// The texts of a successful reading.
struct ImageTexts {
    std::string modelName;
    std::string version;
    bool hasSerialSuggestion = false;
    std::string serialSuggestion;
};

// Model name, version (with the file-name fallback for main firmware) and, for EDID
// kinds, the suggested serial text.
ImageTexts textsOf(const ImageFindings& findings, const std::string& fileName);

// The version a main firmware file name carries: "XY_V100.hex" gives "V1.00"; empty
// when the name has no "_" with a "." after it.
std::string versionFromFileName(const std::string& fileName);

// The model name in the bytes captured from a main firmware image's embedded EDID;
// empty when too few were captured.
std::string mainFirmwareModelName(std::span<const std::uint8_t> captured);

// Fills "%s" placeholders in order.
std::string fillTemplate(const std::string& format, std::initializer_list<std::string> values);

}  // namespace tarvel
