#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// Connect the display to this computer; Next looks for it and decides where to go.
class CPAGE3 : public WizardPage {
    Q_OBJECT
  public:
    // The controls of dialog 142 that the page fills in.
    static constexpr int kTitle = 1036;
    static constexpr int kCableTypeLine = 1039;
    static constexpr int kOtherTypeNote = 1040;

    CPAGE3(WizardContext& context, QWidget* frame);
    bool initialise() override;

  protected:
    void onNext() override;
    void onCloseRequested() override;

  private:
    bool searching_ = false;
};

}  // namespace tarvel
