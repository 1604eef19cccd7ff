#include "pages/page_ready.h"

#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

CPAGE4::CPAGE4(WizardContext& context, QWidget* frame) : WizardPage(context, kReadyPageId, frame) {}

bool CPAGE4::initialise() {
    const UpdateSession& s = session();
    fillTitleWithModel(kTitle);
    fillControlTemplate(kDisplayLine,
                        {text(pages::displayLine(s, pages::DisplayLineStyle::Ready))});
    fillControlTemplate(kWarningLine, {text(pages::readyWarning(s))});
    return true;
}

}  // namespace tarvel
