#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/commands.h"
#include "cli/plan.h"
#include "image/firmware_image.h"
#include "image/kind_name.h"
#include "image/load_image.h"

namespace tarvel::cli {
namespace {

struct PlanOptions {
    std::string file;
    bool asJson = false;
    std::string framesPath;
    std::optional<unsigned> yearIndex;
    std::optional<unsigned> week;
    std::optional<std::string> serial;
};

// The loader reads the folder followed by the name, as the settings keep them.
std::pair<std::string, std::string> folderAndName(const std::string& file) {
    std::filesystem::path path(file);
    if (!path.has_parent_path()) return {"", file};
    return {
        path.parent_path().string() + static_cast<char>(std::filesystem::path::preferred_separator),
        path.filename().string()};
}

std::tm localToday() {
    std::time_t now = std::time(nullptr);
    std::tm today{};
#if defined(_WIN32)
    localtime_s(&today, &now);
#else
    localtime_r(&now, &today);
#endif
    return today;
}

// What page 1 would hand the update when the user changes nothing: today's date and the
// serial found in the dump.
EdidStamp stampFor(const PlanOptions& o, const LoadOutcome& loaded) {
    EdidStamp stamp = defaultEdidDate(localToday());
    if (o.yearIndex) stamp.yearIndex = static_cast<std::uint8_t>(*o.yearIndex);
    if (o.week) stamp.week = static_cast<std::uint8_t>(*o.week);
    stamp.serial = o.serial ? *o.serial : loaded.serialSuggestion;
    return stamp;
}

Plan planFor(std::uint8_t kind, ByteReader& file, const EdidStamp& stamp) {
    if (isMainFirmware(kind)) return planMainFirmware(file);
    if (isSubMicroFamily(kind)) return planSubMicro(file, kind);
    if (isEdid(kind)) return planEdid(file, kind, stamp);
    Plan plan;
    plan.error = "no update sequence for this kind of image";
    return plan;
}

bool writeFrames(const std::string& path, const Bytes& frames) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(frames.data()),
              static_cast<std::streamsize>(frames.size()));
    out.close();
    return static_cast<bool>(out);
}

int fail(const std::string& file, const std::string& reason) {
    std::fprintf(stderr, "tarvel-flash plan: %s: %s\n", file.c_str(), reason.c_str());
    return 1;
}

int runPlan(const PlanOptions& o) {
    auto [folder, name] = folderAndName(o.file);
    FirmwareImage image;
    LoadOutcome loaded = loadImage(folder, name, image);
    if (!loaded.ok) return fail(o.file, loaded.error);
    // The update reads the file again by itself, through its own reader.
    auto reader = ByteReader::openFile(folder + name);
    if (!reader) return fail(o.file, "cannot be opened");

    Plan plan = planFor(image.kind, *reader, stampFor(o, loaded));
    plan.report["file"] = o.file;
    plan.report["kind"] = image.kind;
    plan.report["kindName"] = kindName(image.kind);
    if (!plan.ok()) plan.report["error"] = plan.error;
    if (o.asJson)
        std::printf(
            "%s\n",
            plan.report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    else
        std::printf("%s", planText(plan.report).c_str());

    // Nothing is written for a file the update would refuse.
    if (!plan.ok()) return fail(o.file, plan.error);
    if (!o.framesPath.empty() && !writeFrames(o.framesPath, plan.frames))
        return fail(o.framesPath, "the frames cannot be written");
    return 0;
}

}  // namespace

void addPlanCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<PlanOptions>();
    auto* cmd = app.add_subcommand(
        "plan", "Show the frames an update would send for an image file, without opening a port");
    cmd->add_option("FILE", options->file, "Image file: Intel HEX or EDID text dump")->required();
    cmd->add_flag("--json", options->asJson, "Print the plan as JSON");
    cmd->add_option("--frames", options->framesPath,
                    "Write the data-phase bytes that would go on the wire to this file");
    cmd->add_option("--year-index", options->yearIndex,
                    "EDID manufacture year - 2010 (default: today)")
        ->check(CLI::Range(0u, 255u));
    cmd->add_option("--week", options->week, "EDID manufacture week (default: today's)")
        ->check(CLI::Range(0u, 255u));
    cmd->add_option("--serial", options->serial,
                    "EDID serial text, first 13 characters used (default: the dump's own)");
    cmd->callback([options, &exitStatus] { exitStatus = runPlan(*options); });
}

}  // namespace tarvel::cli
