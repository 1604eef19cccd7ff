#include "app/settings_store.h"

#include <QSettings>
#include <QString>
#include "link/port/port_resolver.h"

namespace tarvel {

namespace {

constexpr char kImageFileKey[] = "INI File";
constexpr char kImageFolderKey[] = "File Path";
constexpr char kPortKey[] = "Com Port";
constexpr char kVcomKey[] = "Internet VCom";
constexpr char kBaudKey[] = "Baud Rate";

constexpr char kLinksSection[] = "Links";
constexpr char kProductLinkKey[] = "Product";
constexpr char kSupportLinkKey[] = "Support";

std::string readString(QSettings& store, const QString& key) {
    return store.value(key).toString().toStdString();
}

// A value that is missing or not a number reads as 0, as the store's integer read does.
long long readInteger(QSettings& store, const char* key) {
    bool ok = false;
    const long long value = store.value(key).toString().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void writeString(QSettings& store, const char* key, const std::string& text) {
    store.setValue(key, QString::fromStdString(text));
}

}  // namespace

std::unique_ptr<QSettings> openSettingsStore(const QString& applicationName) {
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       kSettingsCompany, applicationName);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kSettingsCompany,
                                       applicationName);
#endif
}

UpdateSettings readUpdateSettings(QSettings& store) {
    UpdateSettings settings;
    store.beginGroup(kSettingsSection);
    settings.imageFileName = readString(store, kImageFileKey);
    settings.imageFolder = readString(store, kImageFolderKey);
    // The port and baud choices are 8-bit row numbers: only the low byte of the stored
    // integer counts.
    settings.portIndex = static_cast<std::uint8_t>(readInteger(store, kPortKey) & 0xFF);
    settings.ethernetVcom = static_cast<std::int32_t>(readInteger(store, kVcomKey));
    settings.baudIndex = static_cast<std::uint8_t>(readInteger(store, kBaudKey) & 0xFF);
    store.endGroup();
    return settings;
}

void writeChangedSettings(QSettings& store, const UpdateSettings& loaded,
                          const UpdateSettings& current) {
    store.beginGroup(kSettingsSection);
    if (current.imageFileName != loaded.imageFileName)
        writeString(store, kImageFileKey, current.imageFileName);
    if (current.imageFolder != loaded.imageFolder)
        writeString(store, kImageFolderKey, current.imageFolder);
    if (current.portIndex != loaded.portIndex) store.setValue(kPortKey, int{current.portIndex});
    if (current.ethernetVcom != loaded.ethernetVcom) store.setValue(kVcomKey, current.ethernetVcom);
    if (current.baudIndex != loaded.baudIndex) store.setValue(kBaudKey, int{current.baudIndex});
    store.endGroup();
    store.sync();  // a failed write is not reported
}

AppConfig readAppConfig(QSettings& store) {
    AppConfig config;
    store.beginGroup(kLinksSection);
    const SiteLinks defaults;
    config.links.productUrl = readString(store, kProductLinkKey);
    config.links.supportUrl = readString(store, kSupportLinkKey);
    if (config.links.productUrl.empty()) config.links.productUrl = defaults.productUrl;
    if (config.links.supportUrl.empty()) config.links.supportUrl = defaults.supportUrl;
    store.endGroup();

    store.beginGroup(kPortOverridesGroup);
    for (const QString& key : store.childKeys()) {
        const int number = PortResolver::comNumberOf(key.toStdString()).value_or(0);
        const std::string target = readString(store, key);
        if (number > 0 && !target.empty()) config.portMap[number] = target;
    }
    store.endGroup();
    return config;
}

}  // namespace tarvel
