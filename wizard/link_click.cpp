#include "wizard/link_click.h"

#include <QMouseEvent>
#include <QWidget>

namespace tarvel {

LinkClick::LinkClick(QWidget& owner, QWidget& label, LinkClickRule rule, std::function<void()> open)
    : QObject(&owner), owner_(owner), label_(label), rule_(rule), open_(std::move(open)) {
    owner_.setMouseTracking(true);
    // A move over another control is dropped there unless that control tracks the mouse;
    // tracked and ignored, it goes on to the owner, so the hand does not stay on a text
    // that the pointer reached straight from the link.
    for (QWidget* child : owner_.findChildren<QWidget*>()) child->setMouseTracking(true);
    label_.setAttribute(Qt::WA_TransparentForMouseEvents);
    owner_.installEventFilter(this);
}

bool LinkClick::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &owner_) return false;
    const auto type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    if (type == QEvent::MouseMove) {
        moved(at);
    } else if (mouse->button() == Qt::LeftButton) {
        type == QEvent::MouseButtonPress ? pressed(at) : released(at);
    }
    return false;  // the owner's own handling goes on
}

bool LinkClick::isOver(QPoint ownerPos) const {
    return !label_.isHidden() && label_.geometry().contains(ownerPos);
}

void LinkClick::showCursorFor(QPoint ownerPos) {
    if (isOver(ownerPos)) {
        owner_.setCursor(Qt::PointingHandCursor);
    } else {
        owner_.unsetCursor();
    }
}

void LinkClick::moved(QPoint ownerPos) {
    showCursorFor(ownerPos);
}

void LinkClick::pressed(QPoint ownerPos) {
    showCursorFor(ownerPos);
    if (isOver(ownerPos) && rule_ == LinkClickRule::PressAndReleaseOver) {
        // The owner receives the release wherever it happens (Qt grabs the pointer for the
        // widget that took the press).
        captured_ = true;
    }
}

void LinkClick::released(QPoint ownerPos) {
    const bool over = isOver(ownerPos);
    const bool opens = rule_ == LinkClickRule::ReleaseOver ? over : captured_ && over;
    captured_ = false;
    if (opens) open_();
    showCursorFor(ownerPos);
}

}  // namespace tarvel
