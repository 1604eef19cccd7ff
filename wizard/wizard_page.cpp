#include "wizard/wizard_page.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPainter>

#include "wizard/about_box.h"
#include "wizard/link_click.h"
#include "wizard/url_opener.h"

namespace tarvel {

WizardPage::WizardPage(WizardContext& context, int dialogId, QWidget* frame)
    : DialogWindow(dialogId, frame, kCaptionedDialogFlags), context_(context) {
    if (!isBuilt()) return;
    if (const PageChromeRow* row = chromeRowFor(dialogId)) {
        chrome_ = std::make_unique<PageChrome>(*this, *row);
        chrome_->apply(QString::fromStdString(context_.links.supportUrl));
        if (QWidget* link = chrome_->linkLabel()) {
            new LinkClick(*this, *link, LinkClickRule::PressAndReleaseOver,  // owned by the page
                          [this] { openSupportLink(); });
        }
    }
    connectButtons();
}

WizardPage::~WizardPage() = default;

QPushButton* WizardPage::exitButton() const {
    return chrome_ ? controlAs<QPushButton>(chrome_->row().exitButtonId) : nullptr;
}

void WizardPage::connectButtons() {
    if (QPushButton* b = aboutButton())
        connect(b, &QPushButton::clicked, this, [this] { onAbout(); });
    if (QPushButton* b = backButton())
        connect(b, &QPushButton::clicked, this, [this] { onBack(); });
    if (QPushButton* b = nextButton())
        connect(b, &QPushButton::clicked, this, [this] { onNext(); });
    if (QPushButton* b = exitButton())
        connect(b, &QPushButton::clicked, this, [this] { onExit(); });
}

void WizardPage::postCommand(PageCommand command) {
    if (!context_.frame) return;
    QCoreApplication::postEvent(context_.frame, new PageCommandEvent(dialogId(), command));
}

void WizardPage::onAbout() {
    CABOUTDLG about(context_.links, context_.urlOpener, this);
    about.exec();
}

void WizardPage::onCloseRequested() {
    if (chrome_ && chrome_->row().closeBoxIsExit) onExit();
}

void WizardPage::closeEvent(QCloseEvent* event) {
    // The window stays; Exit, when it applies, lets the frame destroy it.
    event->ignore();
    onCloseRequested();
}

void WizardPage::moveEvent(QMoveEvent* event) {
    DialogWindow::moveEvent(event);
    // Page 1 lies beneath the visible page and follows it wherever it goes.
    if (context_.frame && context_.frame != this) postCommand(PageCommand::Follow);
}

void WizardPage::paintEvent(QPaintEvent* event) {
    DialogWindow::paintEvent(event);
    if (!chrome_) return;
    QPainter painter(this);
    chrome_->paintBand(painter);
}

void WizardPage::openSupportLink() {
    // The page opens what its label shows, provided it is a web address.
    openWebAddress(context_.urlOpener, controlText(kLinkLabelId));
}

}  // namespace tarvel
