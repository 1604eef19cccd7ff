#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Error: the display was not found while updating.
class CERRPAGE01 : public WizardPage {
    Q_OBJECT
  public:
    CERRPAGE01(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
