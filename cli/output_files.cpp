#include "cli/output_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tarvel::cli {
namespace fs = std::filesystem;
namespace {

// The same file by its device and inode, whatever the links; by its path when one of
// them is not there yet.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::equivalent(a, b, error) && !error) return true;
    const auto first = fs::weakly_canonical(a, error);
    if (error) return false;
    const auto second = fs::weakly_canonical(b, error);
    return !error && first == second;
}

// Whether the file can be appended to (or made), by trying it: an existing file is opened
// without truncating, one that was not there is removed again.
std::string unwritable(const std::string& file) {
    std::error_code error;
    if (fs::is_directory(file, error)) return "it is a folder";
    const bool existed = fs::exists(file, error);
    errno = 0;
    std::ofstream out(file, std::ios::app | std::ios::binary);
    const int why = errno;
    if (!out) return why != 0 ? std::strerror(why) : "cannot be opened";
    out.close();
    if (!existed) fs::remove(file, error);
    return {};
}

std::string unusableFolder(const std::string& folder) {
    std::error_code error;
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return "it is a file; with several displays --trace names a folder for one trace per "
               "port";
    return {};
}

// The output's problem with the inputs and the other output, if any.
std::string clashOf(const std::string& option, const std::string& path, const RunFiles& files,
                    const std::string& otherOption, const std::string& other) {
    for (const RunFiles::Input& input : files.inputs)
        if (!input.path.empty() && sameFile(path, input.path))
            return option + " " + path + " is " + input.what + "; writing there would destroy it";
    if (!other.empty() && sameFile(path, other))
        return option + " and " + otherOption + " name the same file " + path;
    return {};
}
}  // namespace

RunFiles runFilesOf(const LinkOptions& link, const std::optional<std::string>& log,
                    const std::string& image, const std::optional<std::string>& portsFile,
                    bool traceIsFolder) {
    return {link.traceFile,
            traceIsFolder,
            log,
            {{image, "the image file"},
             {link.settingsFile.value_or(""), "the settings file"},
             {portsFile.value_or(""), "the ports file"}}};
}

std::string checkRunFiles(const RunFiles& files) {
    const std::string log = files.log.value_or("");
    if (!files.trace.empty()) {
        if (auto clash = clashOf("--trace", files.trace, files, "--log", log); !clash.empty())
            return clash;
        const std::string problem =
            files.traceIsFolder ? unusableFolder(files.trace) : unwritable(files.trace);
        if (!problem.empty()) return "cannot write the trace to " + files.trace + ": " + problem;
    }
    if (!log.empty()) {
        if (auto clash = clashOf("--log", log, files, "--trace", files.trace); !clash.empty())
            return clash;
        if (const std::string problem = unwritable(log); !problem.empty())
            return "cannot write the log to " + log + ": " + problem;
    }
    return {};
}

}  // namespace tarvel::cli
