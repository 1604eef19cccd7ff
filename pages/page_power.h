#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Connect the display to power; notes which video input must stay free.
class CPAGE2 : public WizardPage {
    Q_OBJECT
  public:
    // The controls of dialog 141 that the page fills in.
    static constexpr int kConnectorNote = 1034;
    static constexpr int kTitle = 1077;

    CPAGE2(WizardContext& context, QWidget* frame);
    bool initialise() override;
};

}  // namespace tarvel
