#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Ready to update: the image's model, the detected display and its port, and the warning
// when the user chose to go on with a display the image is not meant for.
class CPAGE4 : public WizardPage {
    Q_OBJECT
  public:
    // The controls of dialog 146 that the page fills in.
    static constexpr int kWarningLine = 1032;
    static constexpr int kTitle = 1036;
    static constexpr int kDisplayLine = 1067;

    CPAGE4(WizardContext& context, QWidget* frame);
    bool initialise() override;
};

}  // namespace tarvel
