#include <cstdio>
#include <string>

#include "cli/plan.h"

namespace tarvel::cli {
namespace {

using nlohmann::json;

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

}  // namespace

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
        out += "Serial: \"" + printable(r["serial"].get<std::string>()) + "\"\n";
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

}  // namespace tarvel::cli
