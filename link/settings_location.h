#pragma once

namespace tarvel {

// Where the wizard keeps its settings, which the command-line tool reads too: on Windows
// the registry key HKCU\Software\<company>\<name>, elsewhere the INI file
// <configuration folder>/<company>/<name>.ini. The name is the wizard's executable's.
inline constexpr char kSettingsCompany[] = "Quensa";
inline constexpr char kWizardSettingsName[] = "tarvel-updater";
// The group whose keys COMn map ports to devices (see PortResolver).
inline constexpr char kPortOverridesGroup[] = "Ports";

}  // namespace tarvel
