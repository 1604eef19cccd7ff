#include "pages/page_error_update_no_display.h"

#include "wizard/page_transitions.h"

namespace tarvel {

CERRPAGE01::CERRPAGE01(WizardContext& context, QWidget* frame)
    : WizardPage(context, kUpdateNoDisplayPageId, frame) {}

}  // namespace tarvel
