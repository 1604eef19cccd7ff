#include "image/describe.h"

#include <algorithm>
#include <array>

#include "image/edid_block.h"
#include "image/load_image.h"

namespace tarvel {
namespace {

// Captured bytes 8 to 11 that start a second header: the name then sits 8 bytes later.
constexpr std::array<std::uint8_t, 4> kSecondHeaderStart = {0x00, 0xFF, 0xFF, 0xFF};
constexpr std::size_t kSecondHeaderOffset = 8;
constexpr std::size_t kShiftedModelNameOffset = 121;
constexpr std::size_t kVersionDotIndex = 2;

std::string nameAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (bytes.size() < offset + kModelNameLength) return {};
    return modelNameOf(bytes.subspan(offset).first<kModelNameLength>());
}

bool secondHeaderFollows(std::span<const std::uint8_t> captured) {
    return captured.size() >= kSecondHeaderOffset + kSecondHeaderStart.size() &&
           std::equal(kSecondHeaderStart.begin(), kSecondHeaderStart.end(),
                      captured.begin() + kSecondHeaderOffset);
}

}  // namespace

std::string mainFirmwareModelName(std::span<const std::uint8_t> captured) {
    return nameAt(captured,
                  secondHeaderFollows(captured) ? kShiftedModelNameOffset : kEdidModelNameOffset);
}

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
            texts.modelName = nameAt(findings.edid, kEdidModelNameOffset);
            texts.hasSerialSuggestion = true;
            texts.serialSuggestion = serialTextOf(std::span<const std::uint8_t>(findings.edid)
                                                      .subspan(kEdidSerialOffset)
                                                      .first<kModelNameLength>());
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
