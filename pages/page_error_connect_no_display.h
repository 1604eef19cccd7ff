#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Error: no display was found when connecting.
class CERRPAGE04 : public WizardPage {
    Q_OBJECT
  public:
    CERRPAGE04(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
