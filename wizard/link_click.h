#pragma once
#include <QObject>
#include <QPoint>
#include <functional>

class QWidget;

namespace tarvel {

enum class LinkClickRule {
    PressAndReleaseOver,  // the pages: the press captures, the release must be over the label
    ReleaseOver,          // the about box: any release over the label opens
};

// The pointer behaviour of a link label. The label itself takes no mouse input: the events
// reach its owner, where this object watches them; the owner's other controls pass their
// pointer moves on to it. Over the label the owner shows the hand cursor, elsewhere the
// ordinary arrow. A hidden label does not react.
class LinkClick : public QObject {
    Q_OBJECT
  public:
    LinkClick(QWidget& owner, QWidget& label, LinkClickRule rule, std::function<void()> open);

    void moved(QPoint ownerPos);
    void pressed(QPoint ownerPos);
    void released(QPoint ownerPos);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool isOver(QPoint ownerPos) const;
    void showCursorFor(QPoint ownerPos);

    QWidget& owner_;
    QWidget& label_;
    LinkClickRule rule_;
    std::function<void()> open_;
    bool captured_ = false;
};

}  // namespace tarvel
