#include "sim/display_fleet.h"

#include <cctype>

#include "sim/flash_dump.h"

namespace tarvel::sim {

std::filesystem::path numberedFile(const std::filesystem::path& file, int number, int count) {
    if (count == 1) return file;
    std::filesystem::path numbered = file;
    numbered.replace_filename(file.stem().string() + std::to_string(number) +
                              file.extension().string());
    return numbered;
}

ScenarioChoice parseScenarioChoice(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals > 4) return {std::nullopt, text};
    for (std::size_t i = 0; i < equals; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return {std::nullopt, text};
    return {std::stoi(text.substr(0, equals)), text.substr(equals + 1)};
}

DisplayFleet::StartResult DisplayFleet::start(const FleetOptions& options) {
    std::unique_ptr<DisplayFleet> fleet(new DisplayFleet(options));
    for (int number = 1; number <= options.count; ++number) {
        SimOptions one;
        auto own = options.ownScenario.find(number);
        one.scenario = own != options.ownScenario.end() ? own->second : options.scenario;
        one.run = options.run;
        if (options.transcript)
            one.run.transcriptFile = numberedFile(*options.transcript, number, options.count);
        if (options.linkPath)
            one.linkPath =
                options.count == 1 ? *options.linkPath : *options.linkPath + std::to_string(number);
        if (options.tcpPort)
            one.tcpPort = *options.tcpPort == 0
                              ? 0
                              : static_cast<std::uint16_t>(*options.tcpPort + number - 1);
        auto started = SimulatedDisplay::start(std::move(one));
        if (!started.display) {
            std::string error = started.error;
            if (options.count > 1) error = "display " + std::to_string(number) + ": " + error;
            fleet->stop();
            return {nullptr, error};
        }
        fleet->displays_.push_back(std::move(started.display));
    }
    return {std::move(fleet), {}};
}

std::vector<std::string> DisplayFleet::addresses() const {
    std::vector<std::string> all;
    for (const auto& display : displays_) all.push_back(display->portPath());
    return all;
}

void DisplayFleet::stop() {
    for (auto& display : displays_) display->stop();
}

void DisplayFleet::switchMains(bool on) {
    for (auto& display : displays_) display->switchMains(on);
}

std::string DisplayFleet::writeFlashDumps() const {
    if (!options_.flashDump) return {};
    for (std::size_t i = 0; i < displays_.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        std::string error = writeFlashDump(
            displays_[i]->report(), numberedFile(*options_.flashDump, number, options_.count));
        if (!error.empty()) return error;
    }
    return {};
}

}  // namespace tarvel::sim
