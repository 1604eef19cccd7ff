#include "wizard/page_chrome.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include "wizard/artwork.h"
#include "wizard/chrome_colours.h"
#include "wizard/dialog_ids.h"
#include "wizard/dialog_window.h"

namespace tarvel {

void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

void styleAsLink(QWidget& label, const QFont& linkFont) {
    setTextColour(label, kLinkText);
    label.setFont(linkFont);
    // An address is one line: it is not broken at its hyphens or slashes.
    if (auto* text = qobject_cast<QLabel*>(&label)) text->setWordWrap(false);
}

void setBackgroundColour(QWidget& widget, const QBrush& brush) {
    QPalette palette = widget.palette();
    palette.setBrush(QPalette::Window, brush);
    palette.setBrush(QPalette::Base, brush);
    widget.setPalette(palette);
}

void paintBottomBand(QPainter& painter, const QWidget* band) {
    if (!band) return;
    painter.fillRect(band->geometry(), QApplication::palette().color(QPalette::Button));
}

PageChrome::PageChrome(DialogWindow& page, const PageChromeRow& row)
    : page_(page), row_(row), fonts_(std::make_unique<ChromeFonts>(page.font())) {}

PageChrome::~PageChrome() = default;

QWidget* PageChrome::linkLabel() const {
    return row_.hasLinkLabel ? page_.control(kLinkLabelId) : nullptr;
}

void PageChrome::apply(const QString& supportAddress) {
    page_.setWindowIcon(applicationIcon());
    if (row_.dialogId == kConfigurationPageId) {
        applyFramePageLook();
        return;
    }
    applyPageLook();
    if (QWidget* link = linkLabel()) {
        styleAsLink(*link, fonts_->link);
        page_.fillControlTemplate(kLinkLabelId, {supportAddress});
    }
}

void PageChrome::paintBand(QPainter& painter) const {
    paintBottomBand(painter, page_.control(row_.bandId));
}

// Page 1 keeps the system's dialog colours; only its file and port fields are white and
// its current step green.
void PageChrome::applyFramePageLook() {
    if (QWidget* title = page_.control(row_.titleId)) title->setFont(fonts_->title);
    for (const int id : kFramePageLargeFontIds) {
        if (QWidget* w = page_.control(id)) w->setFont(fonts_->framePage);
    }
    const QBrush& white = classBrush(QStringLiteral("CPAGE1.field"), kFieldBackground);
    for (const int id : kFramePageWhiteFieldIds) {
        if (QWidget* w = page_.control(id)) setBackgroundColour(*w, white);
    }
    if (QWidget* welcome = page_.control(kFirstStepLabelId)) {
        setTextColour(*welcome, kCurrentStepText);
    }
}

void PageChrome::applyPageLook() {
    const QBrush& brush = classBrush(QStringLiteral("page%1").arg(row_.dialogId), kPageBackground);
    QPalette palette = page_.palette();
    palette.setBrush(QPalette::Window, brush);
    page_.setPalette(palette);
    page_.setAutoFillBackground(true);

    for (const int id : row_.boldIds) {
        if (QWidget* w = page_.control(id)) w->setFont(fonts_->boldLabel);
    }
    applyStepLabels();
    for (const auto& [id, colour] : row_.bodyColours) {
        if (QWidget* w = page_.control(id)) setTextColour(*w, colour);
    }
    // The title is drawn in the title font even where it also holds the bold label font.
    if (QWidget* title = page_.control(row_.titleId)) title->setFont(fonts_->title);
}

void PageChrome::applyStepLabels() {
    for (int step = 0; step < kStepCount; ++step) {
        QWidget* label = page_.control(kFirstStepLabelId + step);
        const QColor colour = stepLabelColour(row_.steps[step], row_);
        if (label && colour.isValid()) setTextColour(*label, colour);
        if (label) wrapInsideBullet(*label, step);
    }
}

// A step label reaches past its bullet to the separator line; a text written without its
// line break wraps before the bullet's right border instead of running across it. The
// label itself keeps its place and size.
void PageChrome::wrapInsideBullet(QWidget& label, int step) {
    constexpr int kClearOfBorder = 6;  // the bullet's 2-pixel border and a little air
    const auto* bullet = page_.findChild<QWidget*>(QStringLiteral("bullet%1").arg(step + 1));
    if (!bullet) return;
    const int overhang = label.geometry().right() - (bullet->geometry().right() - kClearOfBorder);
    if (overhang > 0) label.setContentsMargins(0, 0, overhang, 0);
}

}  // namespace tarvel
