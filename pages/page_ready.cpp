#include "pages/page_ready.h"

namespace tarvel {

CPAGE4::CPAGE4(WizardContext& context, QWidget* frame) : WizardPage(context, 146, frame) {}

}  // namespace tarvel
