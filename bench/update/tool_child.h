#pragma once
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvel::bench {

// tarvel-flash started with the arguments, its standard output into the file and its
// standard error discarded; -1 when it could not be started. The caller waits for it.
pid_t startTool(std::vector<std::string> arguments, const std::filesystem::path& output);

}  // namespace tarvel::bench
