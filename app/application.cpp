#include "app/application.h"

#include <QByteArray>
#include <QSettings>

#include "app/settings_store.h"

namespace tarvel {

double timeScaleFromEnvironment() {
    const QByteArray text = qgetenv("TARVEL_TIME_SCALE");
    bool ok = false;
    const double scale = text.toDouble(&ok);
    return ok && scale > 0.0 && scale <= 1.0 ? scale : 1.0;
}

CKestrelApp::CKestrelApp(int& argc, char** argv) : QApplication(argc, argv) {}

CKestrelApp::~CKestrelApp() = default;

void CKestrelApp::run(const std::function<void(CKestrelApp&)>& runWizard,
                      const CalendarDate& today) {
    // The store is named after the executable, so that each run finds the settings of the
    // runs before it.
    const std::unique_ptr<QSettings> store = openSettingsStore(applicationName());
    session_.settings = readUpdateSettings(*store);
    loadedSettings_ = session_.settings;
    config_ = readAppConfig(*store);
    clock_ = SystemClock(timeScaleFromEnvironment());
    portOpener_ = SystemPortOpener(PortResolver(config_.portMap));

    const EdidStamp edidDate = defaultEdidDate(today);
    session_.edidYearIndex = edidDate.yearIndex;
    session_.edidWeek = edidDate.week;

    runWizard(*this);

    writeChangedSettings(*store, loadedSettings_, session_.settings);
}

WizardContext CKestrelApp::wizardContext(UrlOpener& browser, const PageRegistry& registry) {
    return WizardContext{session_,    config_.links,          browser, registry,
                         portOpener_, portOpener_.resolver(), clock_};
}

void CKestrelApp::run(const std::function<void(CKestrelApp&)>& runWizard) {
    run(runWizard, localToday());
}

}  // namespace tarvel
