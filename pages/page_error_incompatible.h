#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// No compatible display found: the warning names both models; the A key goes on to the
// ready page all the same.
class CERRPAGE02 : public WizardPage {
    Q_OBJECT
  public:
    CERRPAGE02(WizardContext& context, QWidget* frame);
    ~CERRPAGE02() override;
    bool initialise() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tarvel
