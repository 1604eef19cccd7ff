#include "app/application.h"

#include <QSettings>

#include "app/settings_store.h"

namespace tarvel {

CKestrelApp::CKestrelApp(int& argc, char** argv) : QApplication(argc, argv) {}

CKestrelApp::~CKestrelApp() = default;

void CKestrelApp::run(const std::function<void(CKestrelApp&)>& runWizard,
                      const CalendarDate& today) {
    // The store is named after the executable, as the settings always were.
    const std::unique_ptr<QSettings> store = openSettingsStore(applicationName());
    session_.settings = readUpdateSettings(*store);
    loadedSettings_ = session_.settings;
    config_ = readAppConfig(*store);

    const EdidStamp edidDate = defaultEdidDate(today);
    session_.edidYearIndex = edidDate.yearIndex;
    session_.edidWeek = edidDate.week;

    runWizard(*this);

    writeChangedSettings(*store, loadedSettings_, session_.settings);
}

void CKestrelApp::run(const std::function<void(CKestrelApp&)>& runWizard) {
    run(runWizard, localToday());
}

}  // namespace tarvel
