#pragma once
#include <QString>
#include <memory>

#include "app/app_config.h"
#include "link/settings_location.h"
#include "link/update_session.h"

class QSettings;

namespace tarvel {

inline constexpr char kSettingsSection[] = "Standard";

// The per-user store: the registry on Windows (HKCU\Software\Quensa\<name>), elsewhere an
// INI file in the user's configuration folder (honours XDG_CONFIG_HOME).
std::unique_ptr<QSettings> openSettingsStore(const QString& applicationName);

// Missing, empty or unreadable values yield the defaults; nothing is reported.
UpdateSettings readUpdateSettings(QSettings& store);
// Writes, in the store's fixed order, only the values that differ from their loaded copy.
void writeChangedSettings(QSettings& store, const UpdateSettings& loaded,
                          const UpdateSettings& current);

AppConfig readAppConfig(QSettings& store);

}  // namespace tarvel
