#include "image/load_image.h"

#include <cerrno>
#include <memory>
#include <system_error>

#include "image/byte_reader.h"
#include "image/describe.h"
#include "image/edid_text_reader.h"
#include "image/image_findings.h"
#include "image/large_image_reader.h"
#include "image/reading_choice.h"
#include "image/record_source.h"
#include "image/release_date.h"
#include "image/small_image_reader.h"

namespace tarvel {
namespace {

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

}  // namespace

LoadOutcome loadImage(const std::string& imageFolder, const std::string& imageFileName,
                      FirmwareImage& image) {
    LoadOutcome outcome;
    image.fileName = imageFileName;
    const std::string path = imageFolder + imageFileName;
    errno = 0;
    std::unique_ptr<ByteReader> in = ByteReader::openFile(path);
    if (!in) {
        outcome.error = "cannot open " + path;
        if (errno != 0) outcome.error += ": " + std::generic_category().message(errno);
        return outcome;
    }
    image.kind = Unidentified;
    ImageFindings findings;
    ReadingResult result = runReading(chooseReading(in->size()), *in, findings);
    // A start segment record's kind stays even when the load fails after it.
    image.kind = findings.kind == Unidentified ? std::uint8_t{MainFirmwareA} : findings.kind;
    if (!result.ok) {
        outcome.error = reasonOf(result.failure, *in);
        return outcome;
    }
    ImageTexts texts = textsOf(findings, image.fileName);
    image.modelName = texts.modelName;
    image.version = texts.version;
    image.releaseDate = releaseDateOf(path);
    outcome.ok = true;
    outcome.description = describeImage(image);
    outcome.hasSerialSuggestion = texts.hasSerialSuggestion;
    outcome.serialSuggestion = texts.serialSuggestion;
    return outcome;
}

}  // namespace tarvel
