#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// The update succeeded.
class CPAGE6 : public WizardPage {
    Q_OBJECT
public:
    CPAGE6(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
