#include "app/application.h"

#include <QDate>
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

    const EdidDate edidDate = defaultEdidDate(today);
    session_.edidYearIndex = edidDate.yearIndex;
    session_.edidWeek = edidDate.week;

    runWizard(*this);

    writeChangedSettings(*store, loadedSettings_, session_.settings);
}

void CKestrelApp::run(const std::function<void(CKestrelApp&)>& runWizard) {
    const QDate today = QDate::currentDate();
    run(runWizard, CalendarDate{today.year(), static_cast<unsigned>(today.month()),
                                static_cast<unsigned>(today.day())});
}

}  // namespace tarvel
