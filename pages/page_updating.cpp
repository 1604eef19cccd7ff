#include "pages/page_updating.h"

namespace tarvel {

CPAGE5::CPAGE5(WizardContext& context, QWidget* frame) : WizardPage(context, 147, frame) {}

}  // namespace tarvel
