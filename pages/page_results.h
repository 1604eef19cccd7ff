#pragma once
#include "pages/display_wait.h"
#include "wizard/wizard_page.h"

namespace tarvel {

// The update succeeded: repeats the image's description and, one second after the page
// is shown, switches the display on once more.
class CPAGE6 : public WizardPage {
    Q_OBJECT
  public:
    // The controls of dialog 148 that the page fills in.
    static constexpr int kDescription = 1069;

    CPAGE6(WizardContext& context, QWidget* frame);
    bool initialise() override;

  private:
    void powerOnOnce();

    pages::DisplayWait powerOnWait_;
};

}  // namespace tarvel
