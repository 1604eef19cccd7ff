#pragma once
#include <CLI/CLI.hpp>

namespace tarvel::cli {

// Each subcommand registers its options and its action on the application. An action
// leaves its exit status in the int it was given.
void addInfoCommand(CLI::App& app, int& exitStatus);
void addPlanCommand(CLI::App& app, int& exitStatus);
void addDiscoverCommand(CLI::App& app, int& exitStatus);
void addUpdateCommand(CLI::App& app, int& exitStatus);
void addPortsCommand(CLI::App& app, int& exitStatus);

}  // namespace tarvel::cli
