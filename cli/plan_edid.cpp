#include <array>

#include "cli/plan.h"
#include "image/hex_text.h"
#include "image/image_kind.h"
#include "link/edid_image.h"

namespace tarvel::cli {

Plan planEdid(ByteReader& file, std::uint8_t kind, const EdidStamp& stamp) {
    Plan plan;
    std::array<std::uint8_t, kEdidBufferSize> buffer;
    buffer.fill(0xFF);
    std::size_t size = LoadEdidImage(file, buffer);
    if (size == 0) {
        plan.error =
            "the dump holds fewer than 256 two-digit byte tokens, or no EDID header among them";
        return plan;
    }
    StampEdid(buffer, stamp.yearIndex, stamp.week, stamp.serial);

    std::uint8_t sub = kind == DviEdid ? kDviEdidBlock : kVgaEdidBlock;
    auto downloads = nlohmann::json::array();
    for (std::size_t offset = 0; offset < size; offset += kBlockDownloadPayload) {
        std::span<const std::uint8_t, kBlockDownloadPayload> bytes(buffer.data() + offset,
                                                                   kBlockDownloadPayload);
        Bytes frame = makeBlockDownload(sub, static_cast<std::uint16_t>(offset), bytes);
        plan.frames.insert(plan.frames.end(), frame.begin(), frame.end());
        downloads.push_back({{"subCommand", sub}, {"offset", offset}});
    }

    plan.report["size"] = size;
    plan.report["yearIndex"] = stamp.yearIndex;
    plan.report["week"] = stamp.week;
    plan.report["serial"] = stamp.serial;
    plan.report["stampedEdid"] = hexText(std::span<const std::uint8_t>(buffer.data(), size));
    plan.report["blockDownloads"] = downloads;
    plan.report["frameBytes"] = plan.frames.size();
    return plan;
}

}  // namespace tarvel::cli
