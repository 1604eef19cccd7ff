#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Connect the display to this computer; Next looks for it.
class CPAGE3 : public WizardPage {
    Q_OBJECT
public:
    CPAGE3(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
