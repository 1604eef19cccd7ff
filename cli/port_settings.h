#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "link/port/port_resolver.h"

namespace tarvel::cli {

// The port overrides of the wizard's settings file, so that COMn reaches the same device
// from tarvel-flash as from the wizard.
struct PortSettings {
    PortResolver::Overrides overrides;
    std::string error;  // for people: a file named with --settings that cannot be read
};

// The wizard's file: $XDG_CONFIG_HOME (else ~/.config) / Quensa / tarvel-updater.ini.
std::filesystem::path defaultSettingsFile();

// Reads group "Ports" of the given file, or of the wizard's file when none is given (a
// missing default file is no error: the wizard has not written one yet). Not on
// Windows, where the wizard keeps its settings in the registry.
PortSettings readPortSettings(const std::optional<std::string>& file);

// Keys and values as QSettings writes them into an INI file: keys with %XX and %UXXXX
// escapes and "\" for the group separator "/"; values optionally in double quotes, with
// C-style backslash escapes, and a leading "@@" for a text that begins with "@".
std::string unescapeIniKey(std::string_view key);
std::string unescapeIniValue(std::string_view value);

}  // namespace tarvel::cli
