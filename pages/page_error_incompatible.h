#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Error: the display found does not match the image.
class CERRPAGE02 : public WizardPage {
    Q_OBJECT
public:
    CERRPAGE02(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
