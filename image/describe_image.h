#pragma once
#include <initializer_list>
#include <string>

#include "image/image_reading.h"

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

// The description text for image.kind from its texts (page 1 shows it, the results
// page repeats it).
std::string describeImage(const FirmwareImage& image);

// Fills "%s" placeholders in order.
std::string fillTemplate(const std::string& format, std::initializer_list<std::string> values);

}  // namespace tarvel
