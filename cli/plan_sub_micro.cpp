#include <array>

#include "cli/plan.h"
#include "image/image_kind.h"
#include "link/hex_block_reader.h"

namespace tarvel::cli {

Plan planSubMicro(ByteReader& file, std::uint8_t kind) {
    Plan plan;
    std::array<std::uint8_t, kCodeBufferSize> code;
    code.fill(0xFF);  // the filler after the image data is sent and summed too
    std::size_t size = LoadSubMicroImage(file, code);
    if (size == 0) {
        plan.error = describeSubMicroReadFailure(file);
        return plan;
    }

    auto downloads = nlohmann::json::array();
    std::size_t offset = 0;
    for (; offset < size; offset += kBlockDownloadPayload) {
        std::span<const std::uint8_t, kBlockDownloadPayload> bytes(code.data() + offset,
                                                                   kBlockDownloadPayload);
        Bytes frame = makeBlockDownload(kSubMicroCode, static_cast<std::uint16_t>(offset), bytes);
        plan.frames.insert(plan.frames.end(), frame.begin(), frame.end());
        downloads.push_back({{"subCommand", kSubMicroCode}, {"offset", offset}});
    }
    // The count is the whole blocks sent, a multiple of 128.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < offset; ++i) sum = static_cast<std::uint16_t>(sum + code[i]);
    std::uint8_t writeSub = kind == McuBoard ? kWriteFlashMcu : kWriteFlashSubMicro;
    Bytes write = makeWriteFlash(writeSub, static_cast<std::uint16_t>(offset), sum);
    plan.frames.insert(plan.frames.end(), write.begin(), write.end());

    plan.report["size"] = size;
    plan.report["blockDownloads"] = downloads;
    plan.report["writeFlash"] = {{"subCommand", writeSub}, {"count", offset}, {"sum", sum}};
    plan.report["frameBytes"] = plan.frames.size();
    return plan;
}

}  // namespace tarvel::cli
