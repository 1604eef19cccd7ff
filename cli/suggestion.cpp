#include "cli/suggestion.h"

#include <algorithm>
#include <numeric>

namespace tarvel::cli {
namespace {

std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> subcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        if (option->get_group().empty()) continue;  // hidden
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    return names;
}

}  // namespace

std::optional<std::string> closestWord(const std::string& typed,
                                       const std::vector<std::string>& known) {
    std::optional<std::string> best;
    std::size_t bestDistance = std::max<std::size_t>(2, typed.size() / 3) + 1;
    for (const std::string& word : known) {
        const std::size_t d = editDistance(typed, word);
        if (d < bestDistance) {
            bestDistance = d;
            best = word;
        }
    }
    return best;
}

std::string suggestionFor(const CLI::App& app, int argc, const char* const* argv) {
    if (argc < 2) return {};
    const std::string first = argv[1];
    const auto commands = subcommandNames(app);
    const auto command = std::find(commands.begin(), commands.end(), first);
    if (command == commands.end()) {
        if (first.rfind("-", 0) == 0) return {};
        auto guess = closestWord(first, commands);
        return "unknown command '" + first + "'" + (guess ? "; did you mean " + *guess + "?" : "");
    }
    const CLI::App& sub = *app.get_subcommand(first);
    const auto options = optionNames(sub);
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--", 0) != 0) continue;
        word = word.substr(0, word.find('='));
        if (std::find(options.begin(), options.end(), word) != options.end()) continue;
        if (auto guess = closestWord(word, options))
            return "unknown option " + word + " of " + first + "; did you mean " + *guess + "?";
    }
    return {};
}

}  // namespace tarvel::cli
