#pragma once
#include <optional>
#include <string>
#include <utility>

#include <CLI/CLI.hpp>

#include "image/load_image.h"
#include "link/update_session.h"

namespace tarvel::cli {

// What plan and update are asked to write: the image file and the EDID stamp options.
struct ImageOptions {
    std::string file;
    std::optional<int> yearIndex;
    std::optional<int> week;
    std::optional<std::string> serial;
};

// FILE and --year-index, --week, --serial, with the ranges a technician may choose.
void addImageOptions(CLI::App& command, ImageOptions& options);

// The folder part of a path with its trailing separator, and the name after it: the
// folder and file name as the settings keep them.
std::pair<std::string, std::string> splitImagePath(const std::string& path);

// Loads and identifies the file as page 1 does, into the session's image fields, and sets
// the EDID stamp as page 1 would hand it on: the options, else today's local date and the
// serial found in the dump.
LoadOutcome loadImageInto(const ImageOptions& options, UpdateSession& session);

// Why the image file cannot be used, naming the file once: "FILE: line 2: ...", or the
// reason as it is when it names the file itself ("cannot open FILE: ...").
std::string imageProblem(const std::string& file, const std::string& reason);

}  // namespace tarvel::cli
