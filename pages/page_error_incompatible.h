#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// No compatible display found: the warning names both models; the A key goes on to the
// ready page all the same.
class CERRPAGE02 : public WizardPage {
    Q_OBJECT
  public:
    // The controls of dialog 150 that the page fills in.
    static constexpr int kWarningLine = 1032;

    CERRPAGE02(WizardContext& context, QWidget* frame);
    bool initialise() override;

  protected:
    // Keys addressed to the page's controls come here too: none of them takes the A key,
    // so each key-down of A reaches the page exactly once.
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tarvel
