#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Ready to update: the image's model, the detected display and its port, and the warning
// when the user chose to go on with a display the image is not meant for.
class CPAGE4 : public WizardPage {
    Q_OBJECT
  public:
    CPAGE4(WizardContext& context, QWidget* frame);
    bool initialise() override;
};

}  // namespace tarvel
