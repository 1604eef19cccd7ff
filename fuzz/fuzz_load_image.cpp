// loadImage on arbitrary file contents. The first bytes choose the file's size range
// (the size alone picks the EDID text, small or large reading), the filler and where it
// goes; the rest is the content. Checks what a load leaves behind, failed or not, and that
// what it keeps of a good file sends what the file itself would.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_input.h"
#include "image/image_kind.h"
#include "image/load_image.h"
#include "link/update_downloads.h"

namespace {
using tarvel::fuzz::FuzzInput;

enum class SizeChoice : std::uint8_t { AsIs, EdidText, Large, SmallAboveEdid, Missing, Count };
enum class Filling : std::uint8_t { After, Before, Repeat, Count };

std::uint64_t targetSize(SizeChoice choice, std::uint16_t spread, std::size_t contentSize) {
    switch (choice) {
        case SizeChoice::EdidText:
            return tarvel::kEdidTextMinSize + spread % 4999;
        case SizeChoice::Large:
            return tarvel::kLargeImageMinSize + spread % 6000;
        case SizeChoice::SmallAboveEdid:
            return 15000 + spread % 45000;
        default:
            return contentSize;
    }
}

std::vector<std::uint8_t> makeFile(std::span<const std::uint8_t> content, std::uint64_t size,
                                   Filling filling, std::uint8_t filler) {
    std::vector<std::uint8_t> file(content.begin(), content.end());
    if (file.size() >= size) return file;
    if (filling == Filling::Repeat && !content.empty()) {
        while (file.size() < size)
            file.insert(
                file.end(), content.begin(),
                content.begin() + std::min<std::size_t>(content.size(), size - file.size()));
        return file;
    }
    std::vector<std::uint8_t> pad(size - file.size(), filler);
    if (filling == Filling::Before)
        file.insert(file.begin(), pad.begin(), pad.end());
    else
        file.insert(file.end(), pad.begin(), pad.end());
    return file;
}

bool kindFitsReading(tarvel::ImageKind kind, tarvel::Reading reading) {
    switch (reading) {
        case tarvel::Reading::EdidText:
            return tarvel::isEdid(kind);
        case tarvel::Reading::SmallImage:
            return tarvel::isSubMicroFamily(kind);
        case tarvel::Reading::LargeImage:
            return tarvel::isMainFirmware(kind);
    }
    return false;
}

tarvel::FirmwareImage earlierLoad(tarvel::ImageKind kind) {
    tarvel::FirmwareImage image;
    image.kind = kind;
    image.modelName = "model of the earlier load";
    image.version = "version of the earlier load";
    image.releaseDate = "date of the earlier load";
    image.fileName = "earlier.hex";
    return image;
}

void checkFailure(const tarvel::LoadOutcome& outcome, const tarvel::FirmwareImage& before,
                  const tarvel::FirmwareImage& after, tarvel::Reading reading, bool opened) {
    FUZZ_CHECK(!outcome.error.empty(), "a failed load gives a reason");
    FUZZ_CHECK(after.modelName == before.modelName && after.version == before.version &&
                   after.releaseDate == before.releaseDate,
               "a failed load keeps the earlier texts");
    if (!opened) {
        FUZZ_CHECK(after.kind == before.kind, "a file that does not open leaves kind alone");
        return;
    }
    // Only a large file's start segment record can decide a kind that outlives a failure.
    bool startSegmentKind =
        reading == tarvel::Reading::LargeImage && after.kind == tarvel::MainFirmwareB;
    FUZZ_CHECK(after.kind == tarvel::MainFirmwareA || startSegmentKind,
               "a failed load leaves kind 0 or the start segment record's kind");
}
// The downloads from what the load kept are those the file's own bytes give, block calls
// and positions included.
void checkKeptContent(const tarvel::FirmwareImage& image, const std::vector<std::uint8_t>& file) {
    FUZZ_CHECK(image.content && image.content->fileSize == file.size(),
               "a good load keeps the content of every byte of the file");
    auto bytes = tarvel::ByteReader::fromBytes(file);
    const tarvel::DownloadsOutcome fromFile = tarvel::buildDownloads(image.kind, *bytes, {});
    const tarvel::DownloadsOutcome fromKept =
        tarvel::buildDownloads(image.kind, *image.content, {});
    FUZZ_CHECK(fromKept.failure == fromFile.failure &&
                   fromKept.downloads.dataPhase() == fromFile.downloads.dataPhase(),
               "what the load kept sends what the file does");
    const auto& kept = fromKept.downloads.blockCalls;
    const auto& read = fromFile.downloads.blockCalls;
    FUZZ_CHECK(std::equal(kept.begin(), kept.end(), read.begin(), read.end(),
                          [](const auto& a, const auto& b) {
                              return a.filePosition == b.filePosition &&
                                     a.frameLength == b.frameLength;
                          }),
               "the kept records stand where the file's do");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    auto choice = static_cast<SizeChoice>(in.byte() % static_cast<int>(SizeChoice::Count));
    auto filling = static_cast<Filling>(in.byte() % static_cast<int>(Filling::Count));
    std::uint8_t filler = in.byte('\n');
    std::uint16_t spread = static_cast<std::uint16_t>(in.byte() << 8 | in.byte());
    const auto earlierKind = static_cast<tarvel::ImageKind>(in.byte() % 7);
    std::span<const std::uint8_t> content = in.rest();

    std::vector<std::uint8_t> file =
        makeFile(content, targetSize(choice, spread, content.size()), filling, filler);
    const std::string name = choice == SizeChoice::Missing ? "missing.hex" : "image.hex";
    if (choice != SizeChoice::Missing) tarvel::fuzz::writeScratchFile(name, file);

    const tarvel::FirmwareImage before = earlierLoad(earlierKind);
    tarvel::FirmwareImage image = before;
    tarvel::LoadOutcome outcome = tarvel::loadImage(tarvel::fuzz::scratchFolder(), name, image);
    const tarvel::Reading reading = tarvel::chooseReading(file.size());

    FUZZ_CHECK(image.fileName == name, "the load takes the chosen file name");
    FUZZ_CHECK(image.kind != tarvel::Unidentified, "no load ends with the kind undecided");
    if (!outcome.ok) {
        checkFailure(outcome, before, image, reading, choice != SizeChoice::Missing);
        return 0;
    }
    FUZZ_CHECK(choice != SizeChoice::Missing, "a missing file never loads");
    FUZZ_CHECK(kindFitsReading(image.kind, reading), "the kind belongs to the size's reading");
    FUZZ_CHECK(!outcome.description.empty(), "a successful load describes the image");
    FUZZ_CHECK(!outcome.hasSerialSuggestion || tarvel::isEdid(image.kind),
               "only EDID dumps suggest a serial");
    checkKeptContent(image, file);
    return 0;
}
