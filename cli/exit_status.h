#pragma once

namespace tarvel::cli {

// The exit statuses of tarvel-flash discover and update, one per outcome.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitUnusableImage = 1,  // the image cannot be read or identified; no port touched
    ExitUsage = 2,          // bad command line
    ExitNoDisplay = 3,      // no display answered on the port(s) searched
    ExitIncompatible = 4,   // the display's model does not match the image
    ExitUpdateFailed = 5,   // the display stopped answering or refused the update
    // 6 is retired (the image file failing while the update read it): the update is built
    // from the checked image before any port opens, so an unusable image ends with 1.
    ExitPortAccessDenied = 7,  // a port exists but this user may not open it
    ExitSomeFailed = 8,        // several displays: at least one of them failed
    ExitPortInUse = 9,         // another program holds the port; nothing was sent
    ExitPortIsConsole = 10,    // the port named is a system console or this terminal
};

inline constexpr const char* kExitStatusHelp =
    "Exit status: 0 success, 1 unusable image, 2 usage error, 3 no display found,\n"
    "4 incompatible display, 5 update failed,\n"
    "7 serial port access denied; with several displays 0 when every one succeeded,\n"
    "8 when at least one failed (the summary and the JSON say which and why);\n"
    "9 port in use by another program, 10 port is a system console (--force uses it).";

}  // namespace tarvel::cli
