#include "pages/page_error_incompatible.h"

#include <QApplication>
#include <QKeyEvent>

#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
constexpr int kWarningLine = 1032;
}  // namespace

CERRPAGE02::CERRPAGE02(WizardContext& context, QWidget* frame)
    : WizardPage(context, kIncompatiblePageId, frame) {
    // Keys addressed to the page or any of its controls are looked at before they are
    // delivered, wherever the focus is.
    qApp->installEventFilter(this);
}

CERRPAGE02::~CERRPAGE02() {
    qApp->removeEventFilter(this);
}

bool CERRPAGE02::initialise() {
    const UpdateSession& s = session();
    setControlText(kWarningLine,
                   QString::fromStdString(pages::warningLine(s.displayModelId, s.image.modelName)));
    return true;
}

bool CERRPAGE02::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // A, whatever Shift, Ctrl or Caps Lock; with Alt it is a menu key and does nothing.
        if (widget && (widget == this || isAncestorOf(widget)) && key->key() == Qt::Key_A &&
            !(key->modifiers() & Qt::AltModifier))
            postCommand(PageCommand::Next);
    }
    return WizardPage::eventFilter(watched, event);
}

}  // namespace tarvel
