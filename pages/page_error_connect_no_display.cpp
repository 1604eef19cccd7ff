#include "pages/page_error_connect_no_display.h"

namespace tarvel {

CERRPAGE04::CERRPAGE04(WizardContext& context, QWidget* frame) : WizardPage(context, 153, frame) {}

}  // namespace tarvel
