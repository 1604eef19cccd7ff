#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Connect the display to power.
class CPAGE2 : public WizardPage {
    Q_OBJECT
public:
    CPAGE2(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
