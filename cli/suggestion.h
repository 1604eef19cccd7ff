#pragma once
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace tarvel::cli {

// The known word closest to a mistyped one ("updat" -> "update", "--prot" -> "--port"), if
// one is close enough to be what was meant.
std::optional<std::string> closestWord(const std::string& typed,
                                       const std::vector<std::string>& known);

// "did you mean update?" for a mistyped subcommand or option of the command line; empty
// when nothing looks mistyped.
std::string suggestionFor(const CLI::App& app, int argc, const char* const* argv);

}  // namespace tarvel::cli
