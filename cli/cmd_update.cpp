#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/edid_stamp_options.h"
#include "cli/exit_status.h"
#include "cli/identity_report.h"
#include "cli/link_options.h"
#include "cli/progress_printer.h"
#include "image/load_image.h"
#include "link/compatibility.h"
#include "link/discovery.h"
#include "link/image_precheck.h"
#include "link/power_on.h"
#include "link/update_worker.h"

namespace tarvel::cli {
namespace {
// The results page sends the power-on frames one second after it appears.
constexpr Millis kPowerOnDelay{1000};

struct UpdateOptions {
    std::string file;
    LinkOptions link;
    std::optional<int> yearIndex;
    std::optional<int> week;
    std::optional<std::string> serial;
    bool ignoreModel = false;
    bool json = false;
};

// How one run ended, for the exit status, the last lines and the JSON.
struct RunEnd {
    int status = ExitSuccess;
    std::string message;
    std::optional<UpdateResult> result;
};

int exitStatusFor(UpdateResult result) {
    const ResultInfo& info = lookupResult(result);
    if (info.outcome == ResultOutcome::Success) return ExitSuccess;
    if (info.outcome == ResultOutcome::NoDisplay) return ExitNoDisplay;
    return result == ResultOpenFileFailed ? ExitOpenFileFailed : ExitUpdateFailed;
}

// Loads and checks the image into the session; an empty message means it is usable.
std::string prepareImage(const UpdateOptions& options, UpdateSession& session, std::FILE* human) {
    const std::filesystem::path path(options.file);
    std::string folder = path.parent_path().string();
    if (!folder.empty()) folder += '/';
    session.settings.imageFolder = folder;
    session.settings.imageFileName = path.filename().string();
    LoadOutcome load = loadImage(folder, session.settings.imageFileName, session.image);
    if (!load.ok) return options.file + ": " + load.error;
    if (PrecheckOutcome check = precheckImage(session); !check.ok()) return check.reason;

    EdidStamp stamp = edidStampForToday();
    session.edidYearIndex = static_cast<std::uint8_t>(options.yearIndex.value_or(stamp.yearIndex));
    session.edidWeek = static_cast<std::uint8_t>(options.week.value_or(stamp.week));
    session.edidSerialText =
        options.serial.value_or(load.hasSerialSuggestion ? load.serialSuggestion : "");
    std::fprintf(human, "%s\n", load.description.c_str());
    return {};
}

RunEnd runChain(const UpdateOptions& options, UpdateSession& session, const PortChoice& choice,
                RunLink& link, ProgressPrinter& printer, std::FILE* human) {
    if (std::string problem = prepareImage(options, session, human); !problem.empty())
        return {ExitUnusableImage, "unusable image: " + problem, std::nullopt};

    std::fprintf(human, "Looking for Display...\n");
    Discovery discovery(session, link.opener(), link.clock(), printer);
    const bool found = discovery.run() == DiscoveryFound;
    printer.finishBar();
    if (!found) {
        const bool denied = reportPortFailures(discovery.openFailures(), stderr);
        return {denied ? ExitPortAccessDenied : ExitNoDisplay, "No display found", std::nullopt};
    }
    printIdentity(session, choice, human);
    if (!IsDisplayCompatible(session.image.kind, session.image.modelName, session.identityState,
                             session.displayModelId) &&
        !options.ignoreModel)
        return {ExitIncompatible,
                "the display (" + session.displayModelId + ") is not compatible with this " +
                    "firmware update, which is for (" + session.image.modelName +
                    ") only; --ignore-model writes it anyway",
                std::nullopt};

    const UpdateResult result = RunUpdate(session, link.opener(), link.clock(), printer);
    printer.finishBar();
    const ResultInfo& info = lookupResult(result);
    if (info.outcome == ResultOutcome::Success) {
        link.clock().sleep(kPowerOnDelay);
        SendPowerOn(session, link.opener(), link.clock());
    }
    return {exitStatusFor(result), std::string(info.statusText), result};
}

void printJson(const RunEnd& end, const UpdateSession& session, const PortChoice& choice) {
    nlohmann::json j;
    j["exitStatus"] = end.status;
    j["message"] = end.message;
    if (end.result) {
        const ResultInfo& info = lookupResult(*end.result);
        j["result"] = *end.result;
        j["resultName"] = info.name;
        j["success"] = info.outcome == ResultOutcome::Success;
    } else {
        j["success"] = false;
    }
    if (session.identityState != 2) j["display"] = identityJson(session, choice);
    j["image"] = {{"kind", session.image.kind},
                  {"model", session.image.modelName},
                  {"version", session.image.version}};
    std::cout << j.dump(2) << std::endl;
}

int runUpdate(const UpdateOptions& options) {
    PortChoice choice = choosePort(options.link.port);
    if (!choice.error.empty()) {
        std::fprintf(stderr, "tarvel-flash update: %s\n", choice.error.c_str());
        return ExitUsage;
    }
    UpdateSession session;
    applyLinkOptions(options.link, choice, session);
    RunLink link(options.link, choice);
    std::FILE* human = options.json ? stderr : stdout;
    ProgressPrinter printer(human, isTerminal(human));

    RunEnd end = runChain(options, session, choice, link, printer, human);
    if (!link.writeTrace())
        std::fprintf(stderr, "cannot write the trace to %s\n", options.link.traceFile.c_str());
    std::fprintf(end.status == ExitSuccess ? human : stderr, "%s\n", end.message.c_str());
    if (options.json) printJson(end, session, choice);
    return end.status;
}
}  // namespace

void addUpdateCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<UpdateOptions>();
    auto* cmd = app.add_subcommand(
        "update", "Write an image (main firmware, sub-micro, MCU board or EDID) to the display");
    cmd->add_option("FILE", options->file, "the image file")->required();
    addLinkOptions(*cmd, options->link);
    cmd->add_option("--year-index", options->yearIndex,
                    "EDID manufacture year - 2010 (default: this year)")
        ->check(CLI::Range(0, 235));
    cmd->add_option("--week", options->week, "EDID manufacture week (default: this week)")
        ->check(CLI::Range(1, 255));
    cmd->add_option("--serial", options->serial,
                    "EDID serial text, at most 13 characters are written (default: the "
                    "serial of the file)");
    cmd->add_flag("--ignore-model", options->ignoreModel,
                  "write main firmware even to a display whose model does not match");
    cmd->add_flag("--json", options->json, "print the result as JSON on standard output");
    cmd->footer(kExitStatusHelp);
    cmd->callback([options, &exitStatus] { exitStatus = runUpdate(*options); });
}

}  // namespace tarvel::cli
