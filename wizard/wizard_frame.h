#pragma once
#include <map>
#include <memory>

#include "wizard/wizard_page.h"

namespace tarvel {

// Page 1: the first page and at the same time the wizard frame. It runs modally for the
// whole wizard, owns every other page, creates a page on arrival and destroys it on
// leaving, and carries out the page commands the pages post to it.
class WizardFramePage : public WizardPage {
    Q_OBJECT
  public:
    WizardFramePage(WizardContext& context, int dialogId);
    ~WizardFramePage() override;

    // Initialises page 1 and runs it modally; returns its result (1 when the wizard ends).
    int run();

    // The page window of a dialog id, created when its slot is empty; page 1 for its own
    // id; nullptr for an unknown id or a page that could not be made.
    WizardPage* getPage(int dialogId);
    // Destroys a live page; for page 1, ends the modal run with result 1.
    void closePage(int dialogId);
    // Closes every page, then page 1.
    void closeAll();
    // The live page of a slot, without creating it.
    WizardPage* livePage(int dialogId) const;
    // The page on top: the last page the frame showed, or page 1.
    WizardPage* currentPage() const;

  protected:
    bool event(QEvent* event) override;
    void accept() override { done(1); }
    void onExit() override { closeAll(); }
    void onCloseRequested() override { closeAll(); }

  private:
    void carryOut(int sourceId, PageCommand command);
    void moveToPage(int sourceId, int destinationId, bool keepSource);
    void follow(int sourceId);

    std::map<int, std::unique_ptr<WizardPage>> slots_;
};

// A window's screen rectangle: where it stands (frame included) and its size.
QRect screenRectOf(const QWidget& window);
// Places a window at a screen rectangle: same left, top, width and height.
void placeAt(QWidget& window, const QRect& rect);

}  // namespace tarvel
