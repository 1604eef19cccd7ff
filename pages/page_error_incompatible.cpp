#include "pages/page_error_incompatible.h"

#include <QKeyEvent>

#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
// The A key as Windows numbers it, whatever letter the keyboard layout puts on it (a
// Cyrillic or Greek layout gives the key another letter but the same code).
[[maybe_unused]] constexpr quint32 kVirtualKeyA = 0x41;
// The A key's position as XKB numbers it (evdev's KEY_A, 30, plus 8), under X11 and Wayland.
[[maybe_unused]] constexpr quint32 kXkbKeycodeA = 38;

[[maybe_unused]] bool isLatinLetter(int key) {
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}

// A layout with Latin letters is taken by its letter; one without them by the key that has
// A on an English keyboard, as Windows' virtual-key codes have it.
bool isAKey(const QKeyEvent& event) {
    if (event.key() == Qt::Key_A) return true;
#if defined(Q_OS_WIN)
    return event.nativeVirtualKey() == kVirtualKeyA;
#elif defined(Q_OS_MACOS)
    return false;
#else
    return !isLatinLetter(event.key()) && event.nativeScanCode() == kXkbKeycodeA;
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
