#pragma once
#include <QApplication>
#include <functional>

#include "app/app_config.h"
#include "link/edid_programming.h"
#include "link/port/clock.h"
#include "link/port/system_port_opener.h"
#include "link/update_session.h"
#include "wizard/wizard_context.h"

namespace tarvel {

class PageRegistry;
class UrlOpener;

// The factor by which the wizard's clock shortens every protocol pause and port timeout:
// 1 (real time) unless the environment variable TARVEL_TIME_SCALE holds a number in (0, 1];
// only tests set it, to run whole updates against the simulated display quickly.
double timeScaleFromEnvironment();

// The application object: owns the one UpdateSession of the run, the configuration and the
// engine's clock and ports, and brackets the wizard with loading and saving the settings.
class CKestrelApp : public QApplication {
    Q_OBJECT
  public:
    CKestrelApp(int& argc, char** argv);
    ~CKestrelApp() override;

    // Opens the settings store, loads the settings and the configuration, makes the clock
    // and the ports, proposes the EDID date for `today`, runs the wizard (page 1, modal) and
    // writes back what changed. The wizard's result is not used.
    void run(const std::function<void(CKestrelApp&)>& runWizard, const CalendarDate& today);
    // As above, for today's local date.
    void run(const std::function<void(CKestrelApp&)>& runWizard);

    UpdateSession& session() { return session_; }
    const AppConfig& config() const { return config_; }
    const UpdateSettings& loadedSettings() const { return loadedSettings_; }
    // What the pages are given, valid during run().
    WizardContext wizardContext(UrlOpener& browser, const PageRegistry& registry);

  private:
    UpdateSession session_;
    UpdateSettings loadedSettings_;
    AppConfig config_;
    SystemClock clock_;
    SystemPortOpener portOpener_;
};

}  // namespace tarvel
