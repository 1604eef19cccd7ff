#include "wizard/about_box.h"

#include <QPainter>
#include <QPushButton>

#include "wizard/artwork.h"
#include "wizard/chrome_colours.h"
#include "wizard/chrome_resources.h"
#include "wizard/chrome_table.h"
#include "wizard/dialog_ids.h"
#include "wizard/link_click.h"
#include "wizard/page_chrome.h"
#include "wizard/url_opener.h"

namespace tarvel {

CABOUTDLG::CABOUTDLG(const SiteLinks& links, UrlOpener& opener, QWidget* parent)
    : DialogWindow(kAboutBoxId, parent, kCaptionedDialogFlags),
      links_(links),
      opener_(opener),
      fonts_(std::make_unique<ChromeFonts>(font())) {
    setWindowIcon(applicationIcon());
    fillControlTemplate(kAboutVersionId,
                        {QString::number(kVersionMajor), QString::number(kVersionMinor),
                         QString::number(kVersionBuild)});
    fillControlTemplate(kLinkLabelId, {withoutScheme(QString::fromStdString(links_.productUrl))});
    applyLook();
    if (QWidget* link = control(kLinkLabelId)) {
        new LinkClick(*this, *link, LinkClickRule::ReleaseOver, [this] {  // owned by the box
            openWebAddress(opener_, QString::fromStdString(links_.productUrl));
        });
    }
    if (auto* ok = controlAs<QPushButton>(1))
        connect(ok, &QPushButton::clicked, this, [this] { done(1); });
}

CABOUTDLG::~CABOUTDLG() = default;

void CABOUTDLG::applyLook() {
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, classBrush(QStringLiteral("CABOUTDLG"), kAboutBackground));
    setPalette(palette);
    setAutoFillBackground(true);
    // The box's title font is its own dialog font, bold.
    QFont title = font();
    title.setWeight(QFont::Bold);
    if (QWidget* w = control(kAboutTitleId)) w->setFont(title);
    if (QWidget* link = control(kLinkLabelId)) styleAsLink(*link, fonts_->link);
}

void CABOUTDLG::paintEvent(QPaintEvent* event) {
    DialogWindow::paintEvent(event);
    QPainter painter(this);
    paintBottomBand(painter, control(kAboutBandId));
}

}  // namespace tarvel
