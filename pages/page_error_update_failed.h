#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Error: the update failed.
class CERRPAGE03 : public WizardPage {
    Q_OBJECT
  public:
    CERRPAGE03(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
