#include "pages/page_power.h"

#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

CPAGE2::CPAGE2(WizardContext& context, QWidget* frame) : WizardPage(context, kPowerPageId, frame) {}

bool CPAGE2::initialise() {
    fillTitleWithModel(kTitle);
    setControlText(kConnectorNote,
                   QString::fromStdString(pages::connectorNote(session().image.kind)));
    return true;
}

}  // namespace tarvel
