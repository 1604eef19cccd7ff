#include "pages/page_error_incompatible.h"

#include <QKeyEvent>

#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
constexpr int kWarningLine = 1032;
// The A key as Windows numbers it, whatever letter the keyboard layout puts on it (a
// Cyrillic or Greek layout gives the key another letter but the same code). X11 numbers
// the upper-case A keysym alike; macOS numbers its keys otherwise.
constexpr quint32 kVirtualKeyA = 0x41;

bool isAKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_A) return true;
#ifdef Q_OS_MACOS
    return false;
#else
    return event.nativeVirtualKey() == kVirtualKeyA;
#endif
}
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
    if (isAKey(*event) && !(event->modifiers() & Qt::AltModifier)) postCommand(PageCommand::Next);
    WizardPage::keyPressEvent(event);
}

}  // namespace tarvel
