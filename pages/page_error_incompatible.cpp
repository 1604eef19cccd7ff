#include "pages/page_error_incompatible.h"

namespace tarvel {

CERRPAGE02::CERRPAGE02(WizardContext& context, QWidget* frame) : WizardPage(context, 150, frame) {}

}  // namespace tarvel
