#pragma once
#include <QPushButton>
#include <memory>

#include "wizard/dialog_window.h"
#include "wizard/page_chrome.h"
#include "wizard/page_command.h"
#include "wizard/wizard_context.h"

namespace tarvel {

// A wizard page: a dialog built from its template, wearing the chrome of its row in the
// table of pages. The base class carries what every page shares: the four bottom buttons
// (About opens the about box, the others post their command to page 1), Escape ignored,
// the close box acting as Exit (not on the updating page), Follow posted on every move,
// the support link of the error pages.
class WizardPage : public DialogWindow {
    Q_OBJECT
  public:
    // `frame` is page 1 (nullptr for page 1 itself): the page is a top-level window owned
    // by it, so it always stays above it.
    WizardPage(WizardContext& context, int dialogId, QWidget* frame);
    ~WizardPage() override;

    // The page's own initialisation, run once the window exists and before it is shown:
    // fill the run-time texts. Returning false abandons the page.
    virtual bool initialise() { return true; }

    WizardContext& context() const { return context_; }
    UpdateSession& session() const { return context_.session; }
    const PageChrome* chrome() const { return chrome_.get(); }

    // Posts a page command with this page's id to page 1.
    void postCommand(PageCommand command);

    QPushButton* aboutButton() const { return controlAs<QPushButton>(kAboutButtonId); }
    QPushButton* backButton() const { return controlAs<QPushButton>(kBackButtonId); }
    QPushButton* nextButton() const { return controlAs<QPushButton>(kNextButtonId); }
    QPushButton* exitButton() const;

  protected:
    // Fills the title's template with the model the image is for, as the step pages
    // (power, cable, ready, updating) name it.
    void fillTitleWithModel(int titleId) {
        fillControlTemplate(titleId, {QString::fromStdString(session().image.modelName)});
    }

    // Button handlers; the defaults post Back, Next and Exit and open the about box.
    virtual void onAbout();
    virtual void onBack() { postCommand(PageCommand::Back); }
    virtual void onNext() { postCommand(PageCommand::Next); }
    virtual void onExit() { postCommand(PageCommand::Exit); }
    // The close box: Exit, except where the page's row says it cannot be closed.
    virtual void onCloseRequested();

    // Escape does nothing on a page; Enter without a taker does nothing either.
    void reject() override {}
    void accept() override {}
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void connectButtons();
    void openSupportLink();

    WizardContext& context_;
    std::unique_ptr<PageChrome> chrome_;
};

}  // namespace tarvel
