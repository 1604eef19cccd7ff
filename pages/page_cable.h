#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Connect the display to this computer; Next looks for it and decides where to go.
class CPAGE3 : public WizardPage {
    Q_OBJECT
  public:
    CPAGE3(WizardContext& context, QWidget* frame);
    bool initialise() override;

  protected:
    void onNext() override;
    void onCloseRequested() override;

  private:
    bool searching_ = false;
};

}  // namespace tarvel
