#include "pages/page_error_update_failed.h"

namespace tarvel {

CERRPAGE03::CERRPAGE03(WizardContext& context, QWidget* frame) : WizardPage(context, 151, frame) {}

}  // namespace tarvel
