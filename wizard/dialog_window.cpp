#include "wizard/dialog_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "wizard/dialog_builder.h"
#include "wizard/dialog_fonts.h"
#include "wizard/template_text.h"

namespace tarvel {

DialogWindow::DialogWindow(int dialogId, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), dialogId_(dialogId), template_(loadDialogTemplate(dialogId)) {
    if (!template_) return;
    setFont(dialogFont(template_->font));
    units_ = DialogUnits::forFont(font(), template_->font.points);
    setWindowTitle(template_->caption);
    setFixedSize(units_.toPixels(template_->size));
    controls_ = buildControls(*template_, *this, units_);
}

QWidget* DialogWindow::control(int controlId) const {
    const auto it = controls_.find(controlId);
    return it == controls_.end() ? nullptr : it->second;
}

QString DialogWindow::controlText(int controlId) const {
    QWidget* widget = control(controlId);
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title();
    return {};
}

void DialogWindow::setControlText(int controlId, const QString& text) {
    QWidget* widget = control(controlId);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setEditText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else {
        return;
    }
    widget->setAccessibleName(text);
}

void DialogWindow::fillControlTemplate(int controlId, const QStringList& arguments) {
    if (!control(controlId)) return;
    setControlText(controlId, fillTemplate(controlText(controlId), arguments));
}

}  // namespace tarvel
