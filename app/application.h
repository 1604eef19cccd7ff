#pragma once
#include <QApplication>
#include <functional>
#include <memory>

#include "app/app_config.h"
#include "link/edid_programming.h"
#include "link/update_session.h"

class QSettings;

namespace tarvel {

// The application object: owns the one UpdateSession of the run and the configuration,
// and brackets the wizard with loading and saving the settings.
class CKestrelApp : public QApplication {
    Q_OBJECT
  public:
    CKestrelApp(int& argc, char** argv);
    ~CKestrelApp() override;

    // Opens the settings store, loads the settings and the configuration, proposes the EDID
    // date for `today`, runs the wizard (page 1, modal) and writes back what changed.
    // The wizard's result is not used.
    void run(const std::function<void(CKestrelApp&)>& runWizard, const CalendarDate& today);
    // As above, for today's local date.
    void run(const std::function<void(CKestrelApp&)>& runWizard);

    UpdateSession& session() { return session_; }
    const AppConfig& config() const { return config_; }
    const UpdateSettings& loadedSettings() const { return loadedSettings_; }

  private:
    UpdateSession session_;
    UpdateSettings loadedSettings_;
    AppConfig config_;
};

}  // namespace tarvel
