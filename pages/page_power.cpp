#include "pages/page_power.h"

namespace tarvel {

CPAGE2::CPAGE2(WizardContext& context, QWidget* frame) : WizardPage(context, 141, frame) {}

}  // namespace tarvel
