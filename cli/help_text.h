#pragma once
#include <string>

namespace tarvel::cli {

// "Exit status: 0 success, 1 unusable image, ..." from the table of exit statuses.
std::string exitStatusHelp();

// The end of a command's help: its examples, the environment it reads, and the exit
// statuses (the commands that reach a display) or a command's own statuses.
struct HelpFooter {
    const char* examples;
    const char* environment;
    const char* exitStatuses = nullptr;  // null: the table's
};
std::string footerText(const HelpFooter& footer);

// The variables discover and update read.
extern const char* const kLinkEnvironment;

// What the protocol lets the tool check, and what it cannot (there is no read-back).
extern const char* const kVerificationHelp;

}  // namespace tarvel::cli
