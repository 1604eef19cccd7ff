#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Connect the display to power; notes which video input must stay free.
class CPAGE2 : public WizardPage {
    Q_OBJECT
  public:
    CPAGE2(WizardContext& context, QWidget* frame);
    bool initialise() override;
};

}  // namespace tarvel
