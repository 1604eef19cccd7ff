#include "pages/page_error_incompatible.h"

#include <QKeyEvent>

#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
constexpr int kWarningLine = 1032;
}  // namespace

CERRPAGE02::CERRPAGE02(WizardContext& context, QWidget* frame)
    : WizardPage(context, kIncompatiblePageId, frame) {}

bool CERRPAGE02::initialise() {
    const UpdateSession& s = session();
    setControlText(kWarningLine,
                   QString::fromStdString(pages::warningLine(s.displayModelId, s.image.modelName)));
    return true;
}

void CERRPAGE02::keyPressEvent(QKeyEvent* event) {
    // A, whatever Shift, Ctrl or Caps Lock, auto-repeats included; with Alt it is a menu key.
    if (event->key() == Qt::Key_A && !(event->modifiers() & Qt::AltModifier))
        postCommand(PageCommand::Next);
    WizardPage::keyPressEvent(event);
}

}  // namespace tarvel
