#include "cli/help_text.h"

#include <string_view>
#include <vector>

namespace tarvel::cli {
namespace {
constexpr std::size_t kHelpWidth = 90;

struct ExitStatusRow {
    std::string_view shown;
    std::string_view help;
};
constexpr ExitStatusRow kExitStatusRows[] = {
#define EXIT_STATUS(name, number, shown, help, manual) {shown, help},
#include "cli/exit_statuses.def"
#undef EXIT_STATUS
};

// Words joined into lines of at most kHelpWidth characters.
std::string wrapped(const std::vector<std::string>& parts) {
    std::string text, line;
    for (const std::string& part : parts) {
        if (!line.empty() && line.size() + 1 + part.size() > kHelpWidth) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + part;
    }
    return text + line;
}
}  // namespace

const char* const kLinkEnvironment =
    "  TARVEL_PORT      the port when no --port is given (--port and --all win over it)\n"
    "  XDG_CONFIG_HOME  where the wizard's settings file and its port map are (~/.config)\n";

const char* const kVerificationHelp =
    "Verification: the display's loader acknowledges every frame it takes: each main firmware\n"
    "block after checking its CRC-16, sub-micro and MCU-board code by the 16-bit sum its\n"
    "write-flash frame carries. Before a main firmware B image is erased the loader must answer\n"
    "the flash-ID (erase-information) query. The --log record keeps the SHA-256 of the bytes\n"
    "that were checked and sent. The protocol has no read-back and no firmware-version query:\n"
    "what the display holds cannot be read back or compared afterwards.\n";

std::string exitStatusHelp() {
    std::vector<std::string> parts{"Exit status:"};
    const std::size_t count = std::size(kExitStatusRows);
    for (std::size_t i = 0; i < count; ++i)
        parts.push_back(std::string(kExitStatusRows[i].shown) + " " +
                        std::string(kExitStatusRows[i].help) + (i + 1 < count ? "," : "."));
    return wrapped(parts);
}

std::string footerText(const HelpFooter& footer) {
    std::string text = std::string("Examples:\n") + footer.examples + "\nEnvironment:\n" +
                       footer.environment + "\n";
    return text + (footer.exitStatuses ? std::string(footer.exitStatuses) : exitStatusHelp());
}

}  // namespace tarvel::cli
