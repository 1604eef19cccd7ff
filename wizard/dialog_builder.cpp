#include "wizard/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "wizard/artwork.h"

namespace tarvel {

namespace {

QWidget* makeStatic(const ControlTemplate& c, QWidget& parent) {
    auto* label = new QLabel(&parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(c.text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QWidget* makePicture(const ControlTemplate& c, QWidget& parent) {
    auto* picture = new QLabel(&parent);
    picture->setProperty("bitmap", c.bitmap);
    picture->setPixmap(renderArtwork(c.bitmap, parent.devicePixelRatioF()));
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    return picture;
}

QWidget* makeFrame(const ControlTemplate& c, QWidget& parent) {
    auto* frame = new QFrame(&parent);
    if (c.kind == ControlKind::EtchedVertical) {
        frame->setFrameShape(QFrame::VLine);
        frame->setFrameShadow(QFrame::Sunken);
    }
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

QWidget* makeButton(const ControlTemplate& c, QWidget& parent) {
    auto* button = new QPushButton(c.text, &parent);
    // As in any dialog, the button that has the focus is the one Enter presses; the
    // template's default button takes Enter while no other button has the focus.
    button->setAutoDefault(true);
    button->setDefault(c.isDefault);
    return button;
}

// A drop-down list's value is the row chosen from its list (mouse, arrow keys, the list's
// own keyboard search); its edit field only shows that row. Qt would otherwise choose the
// row whose text was typed when Enter is pressed or the field loses the focus: typing
// "COM7" and Enter would pick row 7 on top of pressing Next. Before either, the field gets
// the chosen row's text back, so there is nothing left to match; Enter then goes on to
// the dialog's buttons as on every page.
class ChosenRowOnly final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* combo = static_cast<QComboBox*>(watched);
        if (endsTyping(*event)) combo->setEditText(combo->itemText(combo->currentIndex()));
        return false;
    }

  private:
    static bool endsTyping(const QEvent& event) {
        if (event.type() == QEvent::FocusOut) return true;
        if (event.type() != QEvent::KeyPress) return false;
        const int key = static_cast<const QKeyEvent&>(event).key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
};

QWidget* makeCombo(const ControlTemplate& c, QWidget& parent) {
    auto* combo = new QComboBox(&parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // No completion either: a completed text would choose its row.
    combo->setCompleter(nullptr);
    combo->addItems(c.rows);
    combo->setCurrentIndex(-1);
    combo->installEventFilter(new ChosenRowOnly(combo));
    return combo;
}

QWidget* makeWidget(const ControlTemplate& c, QWidget& parent) {
    switch (c.kind) {
        case ControlKind::Static:
            return makeStatic(c, parent);
        case ControlKind::Picture:
            return makePicture(c, parent);
        case ControlKind::EtchedVertical:
        case ControlKind::GrayFrame:
            return makeFrame(c, parent);
        case ControlKind::Button:
            return makeButton(c, parent);
        case ControlKind::Edit:
            return new QLineEdit(c.text, &parent);
        case ControlKind::Combo:
            return makeCombo(c, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(c.text, &parent);
        case ControlKind::GroupBox:
            return new QGroupBox(c.text, &parent);
        case ControlKind::Progress: {
            auto* bar = new QProgressBar(&parent);
            bar->setTextVisible(false);
            return bar;
        }
    }
    return new QWidget(&parent);
}

// Pictures take their bitmap's size; drop-down lists give their rectangle's height to the
// dropped list and keep the box itself at its natural height.
QRect pixelRect(const ControlTemplate& c, QWidget& widget, const DialogUnits& units) {
    QRect rect = units.toPixels(c.rect);
    if (c.kind == ControlKind::Picture) rect.setSize(artworkSize(c.bitmap));
    if (c.kind == ControlKind::Combo) rect.setHeight(widget.sizeHint().height());
    return rect;
}

}  // namespace

std::map<int, QWidget*> buildControls(const DialogTemplate& dialogTemplate, QWidget& dialog,
                                      const DialogUnits& units) {
    std::map<int, QWidget*> byId;
    for (const ControlTemplate& c : dialogTemplate.controls) {
        QWidget* widget = makeWidget(c, dialog);
        widget->setObjectName(c.objectName());
        widget->setProperty("controlId", c.id);
        if (!c.text.isEmpty()) widget->setAccessibleName(c.text);
        widget->setGeometry(pixelRect(c, *widget, units));
        widget->setEnabled(!c.disabled);
        if (c.hidden) widget->hide();
        if (c.id != kNoControlId) byId[c.id] = widget;
    }
    return byId;
}

}  // namespace tarvel
