#include "pages/page_error_update_failed.h"

#include "wizard/page_transitions.h"

namespace tarvel {

CERRPAGE03::CERRPAGE03(WizardContext& context, QWidget* frame)
    : WizardPage(context, kUpdateFailedPageId, frame) {}

}  // namespace tarvel
