#include "pages/page_cable.h"

namespace tarvel {

CPAGE3::CPAGE3(WizardContext& context, QWidget* frame) : WizardPage(context, 142, frame) {}

}  // namespace tarvel
