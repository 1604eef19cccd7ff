#include "cli/output_options.h"

#include <cstdlib>
#include <cstring>
#include <map>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvel::cli {
namespace {
// A terminal that cannot move its cursor or colour its text (Emacs' shell, some CI logs).
bool dumbTerminal() {
    const char* term = std::getenv("TERM");
    return term && std::strcmp(term, "dumb") == 0;
}
}  // namespace

bool isTerminal(std::FILE* stream) {
#ifdef _WIN32
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

std::FILE* reachableOutput(std::FILE* wanted) {
    if (wanted != stderr && (std::fflush(wanted) != 0 || std::ferror(wanted))) return stderr;
    return wanted;
}

void addOutputOptions(CLI::App& command, OutputOptions& options) {
    using Progress = OutputOptions::Progress;
    using Color = OutputOptions::Color;
    const std::map<std::string, Progress> progress{{"auto", Progress::Auto},
                                                   {"bar", Progress::Bar},
                                                   {"lines", Progress::Lines},
                                                   {"none", Progress::None}};
    command
        .add_option("--progress", options.progress,
                    "auto (a bar on a terminal, else lines), bar, lines or none")
        ->transform(CLI::CheckedTransformer(progress, CLI::ignore_case))
        ->option_text("WHEN");
    const std::map<std::string, Color> color{
        {"auto", Color::Auto}, {"always", Color::Always}, {"never", Color::Never}};
    command
        .add_option("--color", options.color,
                    "auto (on a terminal, unless NO_COLOR is set), always or never")
        ->transform(CLI::CheckedTransformer(color, CLI::ignore_case))
        ->option_text("WHEN");
    auto* quiet =
        command.add_flag("-q,--quiet", options.quiet, "print only errors and the summary");
    command
        .add_flag("-v,--verbose", options.verbose,
                  "also print each frame sent and each retry as it happens")
        ->excludes(quiet);
}

bool colourOn(const OutputOptions& options, std::FILE* stream) {
    if (options.color == OutputOptions::Color::Always) return true;
    if (options.color == OutputOptions::Color::Never || std::getenv("NO_COLOR")) return false;
    return isTerminal(stream) && !dumbTerminal();
}

OutputStyle outputStyle(const OutputOptions& options, std::FILE* stream) {
    using Progress = OutputOptions::Progress;
    OutputStyle style;
    const bool canRedraw = isTerminal(stream) && !dumbTerminal();
    style.colour = colourOn(options, stream);
    style.verbose = options.verbose;
    if (options.quiet) {
        style.statuses = false;
        return style;
    }
    switch (options.progress) {
        case Progress::Auto:
            style.live = canRedraw;
            style.lines = !canRedraw;
            break;
        case Progress::Bar:
            style.live = true;
            break;
        case Progress::Lines:
            style.lines = true;
            break;
        case Progress::None:
            break;
    }
    return style;
}

}  // namespace tarvel::cli
