// tarvel-flash plan: what an update would send for an image, without opening a port. The
// frames come from the engine's own downloads, the ones update sends.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/hex_text.h"
#include "cli/commands.h"
#include "cli/edid_record.h"
#include "cli/edid_serial_text.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/image_options.h"
#include "cli/json_records.h"
#include "image/image_kind.h"
#include "link/update_downloads.h"

namespace tarvel::cli {
namespace {

using json = Json;

constexpr const char* kPlanExamples =
    "  tarvel-flash plan TVL5500_V105.hex                    every firmware block and its CRC\n"
    "  tarvel-flash plan TVL5500_VGA.ddc --serial SN0001     the stamped EDID, byte by byte\n"
    "  tarvel-flash plan TVL5500_V105.hex --frames out.bin   the bytes the update would send\n";
constexpr const char* kPlanEnvironment =
    "  TZ  the EDID's default year and week are this week's in local time\n";
constexpr const char* kPlanExitStatuses =
    "Exit status: 0 planned, 1 unusable image, 2 usage error (the --frames file cannot be "
    "written).";

struct PlanOptions {
    ImageOptions image;
    bool asJson = false;
    std::string framesPath;
};

// ---- The report, from the downloads.

unsigned be16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return unsigned{bytes[at]} << 8 | bytes[at + 1];
}
unsigned le16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return unsigned{bytes[at]} | unsigned{bytes[at + 1]} << 8;
}

const char* outcomeName(BlockOutcome outcome) {
    switch (outcome) {
        case BlockNothingToSend:
            return "nothing to send, reading failed";
        case BlockReadyMoreFollows:
            return "block ready, more follows";
        case BlockEndNothingPending:
            return "end record, nothing pending";
        case BlockLastReady:
            return "last block ready";
    }
    return "unknown";
}

// Address, length and CRC are carried high byte first; the CRC's upper half is always zero.
json firmwareReport(const UpdateDownloads& d) {
    auto blocks = json::array();
    for (const FirmwareBlockCall& call : d.blockCalls) {
        if (call.frameLength == 0) continue;
        auto frame = d.frameOf(call);
        const std::size_t length = call.frameLength - kBlockFrameOverhead;
        blocks.push_back({{"upper", be16(frame, 3)},
                          {"lower", be16(frame, 5)},
                          {"length", length},
                          {"crc", be16(frame, 11 + length + 2)}});
    }
    return {{"blocks", blocks},
            {"lastOutcome", d.lastOutcome},
            {"lastOutcomeName", outcomeName(d.lastOutcome)}};
}

// Block downloads carry their offset low byte first.
json blockDownloadReport(const UpdateDownloads& d) {
    json r{{"size", d.imageSize}};
    auto downloads = json::array();
    for (const Bytes& frame : d.blockDownloads)
        downloads.push_back({{"subCommand", frame[2]}, {"offset", le16(frame, 3)}});
    r["blockDownloads"] = downloads;
    if (!d.writeFlash.empty())
        r["writeFlash"] = {{"subCommand", d.writeFlash[2]},
                           {"count", le16(d.writeFlash, 3)},
                           {"sum", le16(d.writeFlash, 5)}};
    return r;
}

json planReport(const UpdateSession& session, const DownloadsOutcome& built) {
    const UpdateDownloads& d = built.downloads;
    json r = jsonRecord("plan");
    r["exitStatus"] = built.ok() ? ExitSuccess : ExitUnusableImage;
    r["ok"] = built.ok();
    r["image"] = imageJson(session.image, true);
    if (isMainFirmware(d.kind)) r.update(firmwareReport(d));
    if (built.ok() && !isMainFirmware(d.kind)) r.update(blockDownloadReport(d));
    if (built.ok() && isEdid(d.kind)) {
        r["edid"] = edidStampJson(session, d);
        r["edid"]["stampedEdid"] = hexText(d.stampedEdid);
    }
    if (built.ok()) r["frameBytes"] = d.dataPhase().size();
    if (!built.ok()) r["error"] = built.reason;
    return r;
}

// ---- The report as lines for people.

std::string format(const char* pattern, unsigned a, unsigned b = 0, unsigned c = 0,
                   unsigned d = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

unsigned u(const json& value) {
    return value.get<unsigned>();
}

std::string blocksText(const json& blocks) {
    std::string out = format("Firmware blocks: %u\n", static_cast<unsigned>(blocks.size()));
    unsigned index = 1;
    for (const json& b : blocks)
        out += format("  %u: upper 0x%04X lower 0x%04X", index++, u(b["upper"]), u(b["lower"])) +
               format(" length %u CRC 0x%04X\n", u(b["length"]), u(b["crc"]));
    return out;
}

std::string downloadsText(const json& downloads) {
    std::string out = format("Block downloads: %u\n", static_cast<unsigned>(downloads.size()));
    for (const json& d : downloads)
        out += format("  sub-command 0x%02X offset 0x%04X\n", u(d["subCommand"]), u(d["offset"]));
    return out;
}

// Control and non-ASCII characters written as \xNN, so that a serial field padded with a
// line end stays on one line.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        else
            out += format("\\x%02X", c);
    }
    return out;
}

// Sixteen bytes a line, as in a dump file.
std::string edidBytesText(const std::string& hex) {
    std::string out = "Stamped EDID:\n";
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out += (i % 32 == 0) ? "  " : " ";
        out += hex.substr(i, 2);
        if (i % 32 == 30 || i + 2 >= hex.size()) out += "\n";
    }
    return out;
}

std::string planText(const std::string& file, const json& r) {
    std::string out = "File: " + file + "\n";
    out += "Kind: " + r["image"].value("kind", "") +
           format(" (%u)\n", r["image"].value("kindNumber", 0u));
    if (r.contains("blocks")) {
        out += blocksText(r["blocks"]);
        out += format("Last outcome: %u (", u(r["lastOutcome"])) +
               r["lastOutcomeName"].get<std::string>() + ")\n";
    }
    if (r.contains("edid")) {
        const json& edid = r["edid"];
        out += format("EDID bytes sent: %u\n", u(r["size"]));
        out += format("Year index: %u (%u), week: %u\n", u(edid["yearIndex"]), u(edid["year"]),
                      u(edid["week"]));
        const std::string serial = edid["serial"].get<std::string>();
        out += "Serial: \"" + printable(serialBytesOfUtf8(serial).value_or(serial)) + "\"\n";
        out += "SHA-256 of the bytes sent: " + edid["sha256"].get<std::string>() + "\n";
        out += edidBytesText(edid["stampedEdid"].get<std::string>());
    } else if (r.contains("size")) {
        out += format("Image size: %u bytes\n", u(r["size"]));
    }
    if (r.contains("blockDownloads")) out += downloadsText(r["blockDownloads"]);
    if (r.contains("writeFlash")) {
        const json& w = r["writeFlash"];
        out += format("Write flash: sub-command 0x%02X count %u sum 0x%04X\n", u(w["subCommand"]),
                      u(w["count"]), u(w["sum"]));
    }
    if (r.contains("frameBytes")) out += format("Frame bytes: %u\n", u(r["frameBytes"]));
    return out;
}

// ---- The command.

// Empty when written; otherwise the system's words for why not.
std::string writeFrames(const std::string& path, const Bytes& frames) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return std::strerror(errno);
    const bool written = std::fwrite(frames.data(), 1, frames.size(), out) == frames.size();
    const int error = errno;
    if (std::fclose(out) != 0 || !written) return std::strerror(written ? errno : error);
    return {};
}

int fail(const std::string& file, const std::string& reason, int status) {
    std::fprintf(stderr, "tarvel-flash plan: %s\n", imageProblem(file, reason).c_str());
    return status;
}

int runPlan(const PlanOptions& o) {
    UpdateSession session;
    const LoadOutcome loaded = loadImageInto(o.image, session);
    if (!loaded.ok) {
        // As info --json: the answer stays JSON, the words for people go to stderr.
        if (o.asJson) {
            json r = jsonRecord("plan");
            r["exitStatus"] = ExitUnusableImage;
            r["ok"] = false;
            r["image"] = imageJson(session.image, false);
            r["error"] = loaded.error;
            printJsonLine(r);
        }
        return fail(o.image.file, loaded.error, ExitUnusableImage);
    }
    // What the update sends, built from the bytes the load just identified.
    const DownloadsOutcome built = buildDownloads(session);

    const json report = planReport(session, built);
    // Nothing is written for a file the update would refuse; a --frames file that cannot
    // be written is the command line's fault, so the plan is not printed as if it were.
    if (!built.ok()) {
        if (o.asJson)
            printJsonLine(report);
        else
            std::printf("%s", planText(o.image.file, report).c_str());
        return fail(o.image.file, built.reason, ExitUnusableImage);
    }
    if (!o.framesPath.empty()) {
        if (std::string error = writeFrames(o.framesPath, built.downloads.dataPhase());
            !error.empty()) {
            const std::string message = "cannot write the frames: " + o.framesPath + ": " + error;
            if (o.asJson) printJsonLine(errorRecord(ExitUsage, message));
            std::fprintf(stderr, "tarvel-flash plan: %s\n", message.c_str());
            return ExitUsage;
        }
    }
    if (o.asJson)
        printJsonLine(report);
    else
        std::printf("%s", planText(o.image.file, report).c_str());
    return ExitSuccess;
}

}  // namespace

void addPlanCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<PlanOptions>();
    auto* cmd = app.add_subcommand(
        "plan", "Show the frames an update would send for an image file, without opening a port");
    addImageOptions(*cmd, options->image);
    cmd->add_flag("--json", options->asJson, "print the plan as one JSON line (docs/json.md)");
    cmd->add_option("--frames", options->framesPath,
                    "write the data-phase bytes that would go on the wire to this file");
    cmd->footer(footerText({kPlanExamples, kPlanEnvironment, kPlanExitStatuses}));
    cmd->callback([options, &exitStatus] { exitStatus = runPlan(*options); });
}

}  // namespace tarvel::cli
