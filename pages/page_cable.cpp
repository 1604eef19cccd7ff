#include "pages/page_cable.h"

#include "link/discovery.h"
#include "pages/discovery_box.h"
#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

CPAGE3::CPAGE3(WizardContext& context, QWidget* frame) : WizardPage(context, kCablePageId, frame) {}

bool CPAGE3::initialise() {
    fillTitleWithModel(kTitle);
    setControlText(kOtherTypeNote,
                   QString::fromStdString(pages::otherTypeNote(session().vcomMode)));
    return true;
}

void CPAGE3::onNext() {
    // The buttons stay disabled: the page is left as soon as the search has decided.
    for (QPushButton* button : {aboutButton(), backButton(), nextButton(), exitButton()}) {
        if (button) button->setEnabled(false);
    }
    searching_ = true;
    CProcessbox box(session(), context().portOpener, context().clock, this);
    const int result = box.run();
    searching_ = false;

    const UpdateSession& s = session();
    if (result == DiscoveryFound) {
        const bool compatible =
            IsDisplayCompatible(s.image.kind, s.image.modelName, s.identityState, s.displayModelId);
        postCommand(compatible ? PageCommand::Next : PageCommand::Incompatible);
    } else if (result == DiscoveryNotFound) {
        postCommand(PageCommand::ConnectNoDisplay);
    }
}

// The page cannot go while the search uses it.
void CPAGE3::onCloseRequested() {
    if (!searching_) WizardPage::onCloseRequested();
}

}  // namespace tarvel
