#pragma once
#include <CLI/CLI.hpp>

#include "cli/update_run.h"

namespace tarvel::cli {

// Several displays from one command: --port given more than once, --ports-file, --all.
void addFleetOptions(CLI::App& command, UpdateOptions& options);
bool isFleet(const UpdateOptions& options);

// Updates every display of the list side by side, each with its own engine instance
// (session, port, clock, observer), at most --jobs at once. 0 when all succeeded,
// ExitSomeFailed when one failed, usage and image errors before any port opens.
int runFleet(const UpdateOptions& options);

// discover on several ports (or --all): probes them in parallel, lists every display.
int runDiscoverFleet(const LinkOptions& link, bool allPorts, bool json);

}  // namespace tarvel::cli
