// tarvel-flash plan: what an update would send for an image, without opening a port. The
// frames come from the engine's own downloads, the ones update sends.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "base/hex_text.h"
#include "cli/commands.h"
#include "cli/image_options.h"
#include "cli/serial_text.h"
#include "image/image_kind.h"
#include "link/update_downloads.h"

namespace tarvel::cli {
namespace {

using nlohmann::json;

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

json planReport(const PlanOptions& o, const UpdateSession& session, const DownloadsOutcome& built) {
    const UpdateDownloads& d = built.downloads;
    json r{{"ok", built.ok()},
           {"file", o.image.file},
           {"kind", session.image.kind},
           {"kindName", kindName(session.image.kind)}};
    if (isMainFirmware(d.kind)) r.update(firmwareReport(d));
    if (built.ok() && !isMainFirmware(d.kind)) r.update(blockDownloadReport(d));
    if (built.ok() && isEdid(d.kind)) {
        r["yearIndex"] = session.edidYearIndex;
        r["week"] = session.edidWeek;
        r["serial"] = serialTextAsUtf8(session.edidSerialText);
        r["stampedEdid"] = hexText(d.stampedEdid);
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

std::string planText(const json& r) {
    std::string out = "File: " + r.value("file", "") + "\n";
    out += "Kind: " + r.value("kindName", "") + format(" (%u)\n", r.value("kind", 0u));
    if (r.contains("blocks")) {
        out += blocksText(r["blocks"]);
        out += format("Last outcome: %u (", u(r["lastOutcome"])) +
               r["lastOutcomeName"].get<std::string>() + ")\n";
    }
    if (r.contains("stampedEdid")) {
        out += format("EDID bytes sent: %u\n", u(r["size"]));
        out += format("Year index: %u (%u), week: %u\n", u(r["yearIndex"]),
                      u(r["yearIndex"]) + 2010, u(r["week"]));
        const std::string serial = r["serial"].get<std::string>();
        out += "Serial: \"" + printable(serialBytesOfUtf8(serial).value_or(serial)) + "\"\n";
        out += edidBytesText(r["stampedEdid"].get<std::string>());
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
    UpdateSession session;
    const LoadOutcome loaded = loadImageInto(o.image, session);
    if (!loaded.ok) {
        // As info --json: the answer stays JSON, the words for people go to stderr.
        if (o.asJson)
            std::printf("%s\n", json{{"ok", false}, {"file", o.image.file}, {"error", loaded.error}}
                                    .dump(2, ' ', false, json::error_handler_t::replace)
                                    .c_str());
        return fail(o.image.file, loaded.error);
    }
    // What the update sends, built from the bytes the load just identified.
    const DownloadsOutcome built = buildDownloads(session);

    const json report = planReport(o, session, built);
    if (o.asJson)
        std::printf("%s\n", report.dump(2, ' ', false, json::error_handler_t::replace).c_str());
    else
        std::printf("%s", planText(report).c_str());

    // Nothing is written for a file the update would refuse.
    if (!built.ok()) return fail(o.image.file, built.reason);
    if (!o.framesPath.empty() && !writeFrames(o.framesPath, built.downloads.dataPhase()))
        return fail(o.framesPath, "the frames cannot be written");
    return 0;
}

}  // namespace

void addPlanCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<PlanOptions>();
    auto* cmd = app.add_subcommand(
        "plan", "Show the frames an update would send for an image file, without opening a port");
    addImageOptions(*cmd, options->image);
    cmd->add_flag("--json", options->asJson, "Print the plan as JSON");
    cmd->add_option("--frames", options->framesPath,
                    "Write the data-phase bytes that would go on the wire to this file");
    cmd->callback([options, &exitStatus] { exitStatus = runPlan(*options); });
}

}  // namespace tarvel::cli
