#include "cli/image_options.h"

#include "cli/edid_serial_text.h"
#include "link/edid_programming.h"

namespace tarvel::cli {

void addImageOptions(CLI::App& command, ImageOptions& options) {
    command.add_option("FILE", options.file, "the image file: Intel HEX or EDID text dump")
        ->required();
    command
        .add_option("--year-index", options.yearIndex,
                    "EDID manufacture year - 2010 (default: this year, local time)")
        ->check(CLI::Range(kEdidYearIndexMin, kEdidYearIndexMax));
    command
        .add_option("--week", options.week,
                    "EDID manufacture week, weeks from Sunday (default: this week, local time)")
        ->check(CLI::Range(kEdidWeekMin, kEdidWeekMax));
    command
        .add_option("--serial", options.serial,
                    "EDID serial text, one byte per character (Latin-1), at most 13 characters "
                    "are written (default: the serial of the file)")
        ->transform(
            [](std::string text) {
                std::optional<std::string> bytes = serialBytesOfUtf8(text);
                if (!bytes)
                    throw CLI::ValidationError(
                        "a character of the serial has no single byte "
                        "(Latin-1): \"" +
                        text + "\"");
                return *bytes;
            },
            "");
}

std::pair<std::string, std::string> splitImagePath(const std::string& path) {
#if defined(_WIN32)
    const std::size_t cut = path.find_last_of("/\\:");
#else
    const std::size_t cut = path.find_last_of('/');
#endif
    if (cut == std::string::npos) return {"", path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::string imageProblem(const std::string& file, const std::string& reason) {
    if (reason.find(file) != std::string::npos) return reason;
    return file + ": " + reason;
}

LoadOutcome loadImageInto(const ImageOptions& options, UpdateSession& session) {
    auto [folder, name] = splitImagePath(options.file);
    session.settings.imageFolder = folder;
    session.settings.imageFileName = name;
    LoadOutcome loaded = loadImage(folder, name, session.image);
    const EdidStamp today = defaultEdidDate(localToday());
    session.edidYearIndex = static_cast<std::uint8_t>(options.yearIndex.value_or(today.yearIndex));
    session.edidWeek = static_cast<std::uint8_t>(options.week.value_or(today.week));
    session.edidSerialText =
        options.serial.value_or(loaded.hasSerialSuggestion ? loaded.serialSuggestion : "");
    return loaded;
}

}  // namespace tarvel::cli
