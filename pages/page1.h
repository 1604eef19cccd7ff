#pragma once
#include "wizard/wizard_frame.h"

namespace tarvel {

// Page 1, the configuration page: image file, port and EDID data. It is also the wizard
// frame, run modally for the whole wizard.
class CPAGE1 : public WizardFramePage {
    Q_OBJECT
public:
    explicit CPAGE1(WizardContext& context);
};

}  // namespace tarvel
