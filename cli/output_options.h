#pragma once
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

namespace tarvel::cli {

// How much a run tells people, and how: a bar redrawn in place, plain lines or nothing for
// the progress; colour or none.
struct OutputOptions {
    enum class Progress { Auto, Bar, Lines, None };
    enum class Color { Auto, Always, Never };
    Progress progress = Progress::Auto;
    Color color = Color::Auto;
    bool quiet = false;    // errors and the summary only
    bool verbose = false;  // also each frame and each retry as it happens
};

void addOutputOptions(CLI::App& command, OutputOptions& options);

// What the human output of a run does, from the options and what the stream is: redrawn
// in place only on a terminal that can move its cursor (TERM=dumb cannot), unless the bar
// was asked for; colour only there, unless NO_COLOR is set or --color=never.
struct OutputStyle {
    bool live = false;     // progress redrawn in place
    bool lines = false;    // progress as plain lines
    bool statuses = true;  // the engine's status texts and what discovery found
    bool colour = false;   // on this stream
    bool verbose = false;
};
OutputStyle outputStyle(const OutputOptions& options, std::FILE* stream);
// Whether text written to this stream may be coloured.
bool colourOn(const OutputOptions& options, std::FILE* stream);

// Whether the stream is an interactive terminal.
bool isTerminal(std::FILE* stream);

// Where a line the user must see goes: the stream asked for, or standard error once that
// stream's reader has gone (a closed pipe fails its writes), so that no ending is lost.
std::FILE* reachableOutput(std::FILE* wanted);

}  // namespace tarvel::cli
