#include "pages/page1.h"

#include "wizard/page_transitions.h"

namespace tarvel {

CPAGE1::CPAGE1(WizardContext& context) : WizardFramePage(context, kConfigurationPageId) {}

}  // namespace tarvel
