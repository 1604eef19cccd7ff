#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/hex_text.h"
#include "cli/commands.h"
#include "cli/edid_serial_text.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/image_options.h"
#include "cli/json_records.h"
#include "image/image_kind.h"
#include "image/load_image.h"

namespace tarvel::cli {
namespace {

// The text page 1 shows when a file cannot be used.
constexpr const char* kLoadFailedText = "File not found or Firmware Hex file format error!";

constexpr const char* kInfoExamples =
    "  tarvel-flash info TVL5500_V105.hex         kind, model, version, release date\n"
    "  tarvel-flash info TVL5500_VGA.ddc --json   the same as JSON, with the suggested serial\n";
constexpr const char* kInfoEnvironment = "  none: info reads only the file\n";
constexpr const char* kInfoExitStatuses = "Exit status: 0 the image is usable, 1 it is not.";

Json jsonOf(const FirmwareImage& image, const LoadOutcome& outcome) {
    Json j = jsonRecord("image");
    j["exitStatus"] = outcome.ok ? ExitSuccess : ExitUnusableImage;
    j["ok"] = outcome.ok;
    j["image"] = imageJson(image, outcome.ok);
    j["description"] = outcome.ok ? outcome.description : kLoadFailedText;
    j["serialSuggestion"] = serialTextAsUtf8(outcome.serialSuggestion);
    // The exact bytes, for whoever writes them elsewhere.
    j["serialSuggestionHex"] =
        hexText(std::span(reinterpret_cast<const std::uint8_t*>(outcome.serialSuggestion.data()),
                          outcome.serialSuggestion.size()));
    j["error"] = outcome.error;
    return j;
}

void printText(const FirmwareImage& image, const LoadOutcome& outcome) {
    std::printf("Kind: %s (%u)\n", kindName(image.kind).c_str(), unsigned{image.kind});
    std::printf("Model name: %s\n", image.modelName.c_str());
    std::printf("Version: %s\n", image.version.c_str());
    std::printf("Release date: %s\n", image.releaseDate.c_str());
    std::printf("File name: %s\n", image.fileName.c_str());
    if (outcome.hasSerialSuggestion)
        std::printf("Suggested serial: %s\n", serialTextAsUtf8(outcome.serialSuggestion).c_str());
    std::printf("Description:\n%s\n", outcome.description.c_str());
}

int runInfo(const std::string& file, bool asJson) {
    auto [folder, name] = splitImagePath(file);
    FirmwareImage image;
    LoadOutcome outcome = loadImage(folder, name, image);
    if (asJson)
        printJsonLine(jsonOf(image, outcome));
    else if (outcome.ok)
        printText(image, outcome);
    else
        std::printf("%s\n", kLoadFailedText);
    if (!outcome.ok)
        std::fprintf(stderr, "tarvel-flash info: %s\n", imageProblem(file, outcome.error).c_str());
    return outcome.ok ? ExitSuccess : ExitUnusableImage;
}

}  // namespace

void addInfoCommand(CLI::App& app, int& exitStatus) {
    auto* cmd = app.add_subcommand("info", "Identify an image file and describe it as page 1 does");
    auto file = std::make_shared<std::string>();
    auto asJson = std::make_shared<bool>(false);
    cmd->add_option("FILE", *file, "HEX image or EDID text dump")->required();
    cmd->add_flag("--json", *asJson, "print the result as one JSON line (docs/json.md)");
    cmd->footer(footerText({kInfoExamples, kInfoEnvironment, kInfoExitStatuses}));
    cmd->callback([&exitStatus, file, asJson] { exitStatus = runInfo(*file, *asJson); });
}

}  // namespace tarvel::cli
