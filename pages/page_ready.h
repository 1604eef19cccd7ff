#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Ready to update: the display found and the port.
class CPAGE4 : public WizardPage {
    Q_OBJECT
public:
    CPAGE4(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
