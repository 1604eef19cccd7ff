#include "sim/flash_dump.h"

#include <fstream>

#include "base/hex_text.h"
#include "sim/transcript.h"

namespace tarvel::sim {

nlohmann::ordered_json summaryJson(const DisplayReport& r) {
    using json = nlohmann::ordered_json;
    json flash{{"base", r.flashBase ? json(*r.flashBase) : json(nullptr)},
               {"size", r.flash.size()},
               {"upperAddresses", r.upperAddresses}};
    json subMicro{{"size", r.subMicroCode.size()},
                  {"hex", hexText(r.subMicroCode, " ")},
                  {"writeFlashCommand", r.writeFlashCommand}};
    json edid{
        {"size", r.edid.size()}, {"hex", hexText(r.edid, " ")}, {"subCommand", r.edidSubCommand}};
    json counts{{"frames", r.frames},
                {"acks", r.acks},
                {"naks", r.naks},
                {"restarts", r.restarts},
                {"erases", r.erases},
                {"ispRecords", r.ispRecords},
                {"firmwareBlocks", r.firmwareBlocks},
                {"powerOnFrames", r.powerOnFrames},
                {"powerOnFramesAtWrongSpeed", r.powerOnFramesAtWrongSpeed},
                {"noiseBytes", r.noiseBytes},
                {"mainsCycles", r.mainsCycles}};
    return json{{"powered", r.powered}, {"mode", r.mode},   {"modelName", r.modelName},
                {"serial", r.serial},   {"flash", flash},   {"subMicro", subMicro},
                {"edid", edid},         {"counts", counts}, {"frameCounts", r.frameCounts}};
}

std::string writeFlashDump(const DisplayReport& report, const std::filesystem::path& file) {
    std::ofstream bin(file, std::ios::binary | std::ios::trunc);
    bin.write(reinterpret_cast<const char*>(report.flash.data()),
              static_cast<std::streamsize>(report.flash.size()));
    if (!bin) return "cannot write " + file.string();
    std::filesystem::path summaryFile = file;
    summaryFile += ".json";
    std::ofstream summary(summaryFile, std::ios::trunc);
    summary << summaryJson(report).dump(2) << '\n';
    if (!summary) return "cannot write " + summaryFile.string();
    return {};
}

}  // namespace tarvel::sim
