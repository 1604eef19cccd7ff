#include "pages/page_errors.h"

#include "wizard/page_transitions.h"

namespace tarvel {

CERRPAGE01::CERRPAGE01(WizardContext& context, QWidget* frame)
    : WizardPage(context, kUpdateNoDisplayPageId, frame) {}

CERRPAGE03::CERRPAGE03(WizardContext& context, QWidget* frame)
    : WizardPage(context, kUpdateFailedPageId, frame) {}

CERRPAGE04::CERRPAGE04(WizardContext& context, QWidget* frame)
    : WizardPage(context, kConnectNoDisplayPageId, frame) {}

}  // namespace tarvel
