#include "pages/page_results.h"

namespace tarvel {

CPAGE6::CPAGE6(WizardContext& context, QWidget* frame) : WizardPage(context, 148, frame) {}

}  // namespace tarvel
