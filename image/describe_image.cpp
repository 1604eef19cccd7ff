#include "image/describe_image.h"

#include <algorithm>

#include "image/edid_block.h"

namespace tarvel {
namespace {
constexpr std::size_t kVersionDotIndex = 2;
}  // namespace

std::string versionFromFileName(const std::string& fileName) {
    std::size_t underscore = fileName.find('_');
    if (underscore == std::string::npos) return {};
    std::size_t dot = fileName.find('.', underscore + 1);
    if (dot == std::string::npos) return {};
    std::string text = fileName.substr(underscore + 1, dot - underscore - 1);
    std::size_t cut = std::min(text.size(), kVersionDotIndex);
    return text.substr(0, cut) + "." + text.substr(cut);
}

ImageTexts textsOf(const ImageFindings& findings, const std::string& fileName) {
    ImageTexts texts;
    switch (findings.kind) {
        case SubMicroTqr:
            texts.modelName = "TQR Series";
            break;
        case SubMicroTqm:
        case McuBoard:
            texts.modelName = "TQM Series";
            break;
        case VgaEdid:
        case DviEdid:
            texts.modelName = edidModelName(findings.edid);
            texts.hasSerialSuggestion = true;
            texts.serialSuggestion = edidSerialText(findings.edid);
            return texts;  // an EDID file has no version
        default:
            texts.modelName = mainFirmwareModelName(findings.edid);
            break;
    }
    texts.version = findings.version;
    if (isMainFirmware(findings.kind) && !findings.versionFromSignature)
        texts.version = versionFromFileName(fileName);
    return texts;
}

std::string fillTemplate(const std::string& format, std::initializer_list<std::string> values) {
    std::string out;
    auto value = values.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%s") == 0 && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

std::string describeImage(const FirmwareImage& image) {
    const std::string& v = image.version;
    const std::string& d = image.releaseDate;
    const std::string& f = image.fileName;
    const std::string& m = image.modelName;
    switch (image.kind) {
        case SubMicroTqr:
            return fillTemplate(
                "- TQR Sub Micro: WT6703F\n- Firmware version: %s \n- Released Date: %s \n"
                "- File Name: %s",
                {v, d, f});
        case SubMicroTqm:
            return fillTemplate(
                "- TQM Sub Micro: WT6703F\n- Firmware version: %s \n- Released Date: %s \n"
                "- File Name: %s",
                {v, d, f});
        case McuBoard:
            return fillTemplate(
                "- MCU Board: WT61P9\n- Firmware version: %s \n- Released Date: %s \n"
                "- File Name: %s",
                {v, d, f});
        case VgaEdid:
            return fillTemplate(
                "- Model Name: %s (VGA EDID)\n- Released Date: %s \n- File Name: %s", {m, d, f});
        case DviEdid:
            return fillTemplate(
                "- Model Name: %s (DVI EDID)\n- Released Date: %s \n- File Name: %s", {m, d, f});
        case MainFirmwareA:
        case MainFirmwareB:
            return fillTemplate(
                "- Model Name: %s\n- Firmware version: %s \n- Released Date: %s \n"
                "- File Name: %s",
                {m, v, d, f});
        default:
            return {};
    }
}

}  // namespace tarvel
