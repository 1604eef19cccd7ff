#pragma once
#include <QDialog>
#include <QStringList>
#include <map>
#include <optional>

#include "wizard/dialog_template.h"
#include "wizard/dialog_units.h"

namespace tarvel {

// The window of a page and of the about box: a caption and a close box, no minimise or
// maximise box.
inline constexpr Qt::WindowFlags kCaptionedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

// The window of a dialog, built from its DialogTemplate (the parsed resource): its font, its
// size in dialog units and its controls, found by id. Pages, the about box and the discovery
// box derive from it.
class DialogWindow : public QDialog {
    Q_OBJECT
  public:
    DialogWindow(int dialogId, QWidget* parent, Qt::WindowFlags flags);

    int dialogId() const { return dialogId_; }
    // False when the dialog's template could not be read: the dialog has no controls.
    bool isBuilt() const { return template_.has_value(); }
    const DialogUnits& units() const { return units_; }

    // The control with this id, or nullptr (a missing control is skipped by its users).
    QWidget* control(int controlId) const;
    template <class Widget>
    Widget* controlAs(int controlId) const {
        return qobject_cast<Widget*>(control(controlId));
    }
    // Text of a static, button, check box, edit or group box; empty for other controls.
    QString controlText(int controlId) const;
    void setControlText(int controlId, const QString& text);
    // Reads the control's current text as a printf-style template, fills it with the
    // arguments (as text, never as formats) and writes the result back.
    void fillControlTemplate(int controlId, const QStringList& arguments);

    // The dialog's pixel rectangle of a control's template rectangle.
    QRect pixelRect(const QRect& dialogUnitRect) const { return units_.toPixels(dialogUnitRect); }

  private:
    int dialogId_;
    std::optional<DialogTemplate> template_;
    DialogUnits units_;
    std::map<int, QWidget*> controls_;
};

}  // namespace tarvel
