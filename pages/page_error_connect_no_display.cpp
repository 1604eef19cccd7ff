#include "pages/page_error_connect_no_display.h"

#include "wizard/page_transitions.h"

namespace tarvel {

CERRPAGE04::CERRPAGE04(WizardContext& context, QWidget* frame)
    : WizardPage(context, kConnectNoDisplayPageId, frame) {}

}  // namespace tarvel
