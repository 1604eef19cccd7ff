#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/link_options.h"

namespace tarvel::cli {

// The files a run writes (--trace, --log) and the files it reads (the image, the settings
// file, the ports file), checked once the image is loaded and before any port opens: an
// output may not be one of the inputs (the trace would empty the image before the update
// reads it again), nor the other output, and it has to be writable.
struct RunFiles {
    std::string trace;           // empty when not asked for
    bool traceIsFolder = false;  // several displays: one trace per port in this folder
    std::optional<std::string> log;
    struct Input {
        std::string path;
        const char* what;  // "the image file"
    };
    std::vector<Input> inputs;
};

// The files the options name: the trace and the settings file of the link options, the
// log, the image and the ports file (empty when there are none).
RunFiles runFilesOf(const LinkOptions& link, const std::optional<std::string>& log,
                    const std::string& image, const std::optional<std::string>& portsFile,
                    bool traceIsFolder);

// Why the outputs cannot be used, for people; empty when they can. Creates nothing that
// was not there, and changes no file.
std::string checkRunFiles(const RunFiles& files);

}  // namespace tarvel::cli
