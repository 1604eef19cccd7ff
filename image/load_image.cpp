#include "image/load_image.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "image/describe_image.h"
#include "image/edid_text.h"
#include "image/large_image.h"
#include "image/sha256.h"
#include "image/small_image.h"

namespace tarvel {
namespace {

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

ReadingResult runReading(Reading reading, ByteReader& in, ImageFindings& findings) {
    switch (reading) {
        case Reading::EdidText:
            return readEdidText(in, findings);
        case Reading::SmallImage:
            return readSmallImage(in, findings);
        case Reading::LargeImage:
            break;
    }
    ReadingResult result = readLargeImage(in, findings);
    if (result.ok && findings.kind == Unidentified)
        return ReadingResult::fail("no start segment address record (type 3) in the file");
    return result;
}

std::string reasonOf(const ReadFailure& failure, ByteReader& in) {
    if (!failure.atRecord) return failure.reason;
    return "line " + std::to_string(lineOfRecord(in, failure.recordStart)) + ": " + failure.reason;
}

// What the update needs of the file just read, with the fingerprint of all its bytes.
std::shared_ptr<const CheckedContent> keptContent(ByteReader& file, ImageFindings& findings) {
    auto content = std::make_shared<CheckedContent>();
    content->fileSize = file.readToEnd();
    content->fileSha256 = file.finishDigest();
    content->records = std::move(findings.records);
    if (isEdid(findings.kind)) content->edid = std::move(findings.edid);
    return content;
}

}  // namespace

LoadOutcome loadImage(const std::string& imageFolder, const std::string& imageFileName,
                      FirmwareImage& image) {
    LoadOutcome outcome;
    image.fileName = imageFileName;
    const std::string path = imageFolder + imageFileName;
    errno = 0;
    std::unique_ptr<ByteReader> file = ByteReader::openFile(path);
    if (!file) {
        outcome.error = "cannot open " + path;
        if (errno != 0) outcome.error += ": " + std::generic_category().message(errno);
        return outcome;
    }
    // The one read of the file: identification, and what the update will send, as it passes.
    file->hashAsRead();
    image.kind = Unidentified;
    image.content = nullptr;
    ImageFindings findings;
    ReadingResult result = runReading(chooseReading(file->size()), *file, findings);
    // A start segment record's kind stays even when the load fails after it.
    image.kind = findings.kind == Unidentified ? MainFirmwareA : findings.kind;
    if (!result.ok) {
        outcome.error = reasonOf(result.failure, *file);
        return outcome;
    }
    ImageTexts texts = textsOf(findings, image.fileName);
    image.content = keptContent(*file, findings);
    image.modelName = texts.modelName;
    image.version = texts.version;
    image.releaseDate = releaseDateOf(path);
    outcome.ok = true;
    outcome.description = describeImage(image);
    outcome.hasSerialSuggestion = texts.hasSerialSuggestion;
    outcome.serialSuggestion = texts.serialSuggestion;
    return outcome;
}

std::string formatReleaseDate(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    year_month_day date{floor<days>(when)};
    char text[40];
    std::snprintf(text, sizeof text, "%s %u, %u", kMonthNames[unsigned{date.month()} - 1],
                  unsigned{date.day()}, static_cast<unsigned>(int{date.year()}));
    return text;
}

std::string releaseDateOf(const std::string& path) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(std::filesystem::path(path), error);
    if (error) return {};
        // The file clock's epoch differs between platforms; the standard library maps it
        // to UTC (Microsoft's through clock_cast, the GNU one through to_sys).
#if defined(_MSC_VER)
    auto utc = std::chrono::clock_cast<std::chrono::system_clock>(written);
#else
    auto utc = std::chrono::file_clock::to_sys(written);
#endif
    return formatReleaseDate(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(utc));
}

}  // namespace tarvel
