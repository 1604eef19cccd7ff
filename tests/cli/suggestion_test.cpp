// The word a mistyped command or option was meant to be.
#include "cli/suggestion.h"

#include <gtest/gtest.h>

namespace tarvel::cli {
namespace {

TEST(Suggestion, ClosestKnownWordWithinAThirdOfTheTyped) {
    const std::vector<std::string> commands{"discover", "update", "plan", "info", "ports"};
    const std::vector<std::string> options{"--port", "--ports-file", "--json", "--jobs"};
    struct Case {
        std::string typed;
        const std::vector<std::string>& known;
        std::optional<std::string> meant;
    };
    const Case cases[] = {
        {"updat", commands, "update"},     {"discvoer", commands, "discover"},
        {"pot", commands, "ports"},        {"--prot", options, "--port"},
        {"--jsno", options, "--json"},     {"--port-file", options, "--ports-file"},
        {"flash", commands, std::nullopt}, {"--everything", options, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(closestWord(c.typed, c.known), c.meant) << c.typed;
}

}  // namespace
}  // namespace tarvel::cli
