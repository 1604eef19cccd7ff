#include "pages/page_error_update_no_display.h"

namespace tarvel {

CERRPAGE01::CERRPAGE01(WizardContext& context, QWidget* frame) : WizardPage(context, 149, frame) {}

}  // namespace tarvel
