#pragma once
#include "wizard/wizard_page.h"

namespace tarvel {

// The error pages whose texts all come with their templates: the chrome shows the failed
// step and the support link, <Back returns to the power page, Exit ends the wizard.

// The display was not found while updating.
class CERRPAGE01 : public WizardPage {
    Q_OBJECT
  public:
    CERRPAGE01(WizardContext& context, QWidget* frame);
};

// The update failed.
class CERRPAGE03 : public WizardPage {
    Q_OBJECT
  public:
    CERRPAGE03(WizardContext& context, QWidget* frame);
};

// No display was found when connecting.
class CERRPAGE04 : public WizardPage {
    Q_OBJECT
  public:
    CERRPAGE04(WizardContext& context, QWidget* frame);
};

}  // namespace tarvel
