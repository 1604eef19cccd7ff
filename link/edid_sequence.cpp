#include <array>

#include "image/byte_reader.h"
#include "link/edid_image.h"
#include "link/worker_context.h"

namespace tarvel {
namespace {
constexpr Millis kAfterUpdateModePause{500};
}  // namespace

UpdateResult runEdidSequence(WorkerContext& c) {
    if (!c.openPort(UpdateLink | UseConfiguredRate)) return c.result;
    std::array<std::uint8_t, kEdidBufferSize> edid;
    edid.fill(0xFF);
    std::size_t size = 0;
    if (auto file = ByteReader::openFile(c.session.imagePath())) size = LoadEdidImage(*file, edid);
    if (size == 0) {
        c.result = ResultOpenFileFailed;
        return c.failureEnding();
    }
    StampEdid(edid, c.session.edidYearIndex, c.session.edidWeek, c.session.edidSerialText);
    if (!c.requestUpdateMode(kAfterUpdateModePause)) return c.result;

    c.status("Download EDID ...");
    const std::uint8_t sub = c.kind() == DviEdid ? kDviEdidBlock : kVgaEdidBlock;
    for (std::size_t offset = 0; offset < size; offset += kBlockDownloadPayload) {
        auto bytes = std::span(edid).subspan(offset).first<kBlockDownloadPayload>();
        if (!c.sendBlockDownload(sub, offset, bytes)) return c.failureEnding();
        c.progress.stepBelow(static_cast<long long>((offset + 128) * 20 / size) + 10);
    }
    return c.successEnding();
}

}  // namespace tarvel
