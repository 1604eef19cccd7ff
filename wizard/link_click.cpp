#include "wizard/link_click.h"

#include <QWidget>

namespace tarvel {

LinkClick::LinkClick(QWidget& owner, QWidget& label, LinkClickRule rule, std::function<void()> open)
    : owner_(owner), label_(label), rule_(rule), open_(std::move(open)) {
    owner_.setMouseTracking(true);
    label_.setAttribute(Qt::WA_TransparentForMouseEvents);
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

void LinkClick::moved(QPoint ownerPos) { showCursorFor(ownerPos); }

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
