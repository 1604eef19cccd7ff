#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// The update running, with its status line and progress.
class CPAGE5 : public WizardPage {
    Q_OBJECT
public:
    CPAGE5(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
