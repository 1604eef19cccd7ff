#pragma once

namespace tarvel::cli {

// The exit statuses of tarvel-flash, one per outcome (cli/exit_statuses.def).
enum ExitStatus : int {
#define EXIT_STATUS(name, number, shown, help, manual) name = number,
#include "cli/exit_statuses.def"
#undef EXIT_STATUS
};

// The status of a run a signal stopped: 128 + the signal's number, as shells report it.
inline int exitStatusForSignal(int signal) {
    return ExitStoppedBySignal + signal;
}

}  // namespace tarvel::cli
