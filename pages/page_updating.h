#pragma once
#include <functional>

#include "link/result_codes.h"
#include "pages/display_wait.h"
#include "pages/engine_thread.h"
#include "pages/queued_observer.h"
#include "wizard/wizard_page.h"

namespace tarvel {

namespace pages {
// The page command that follows an update's outcome: Next (results page), UpdateNoDisplay
// or UpdateFailed.
PageCommand commandAfter(ResultOutcome outcome);
}  // namespace pages

// The update running: starts the update on a worker thread when the page is made, follows
// its status line and progress, and turns its result into the next page one second after
// showing the result's text. The page cannot be left while the update runs.
class CPAGE5 : public WizardPage {
    Q_OBJECT
  public:
    // The controls of dialog 147 that the page fills in.
    static constexpr int kTitle = 1053;
    static constexpr int kStatusLine = 1066;
    static constexpr int kDisplayLine = 1067;
    static constexpr int kProgressBar = 1068;

    // Starts a routine on a new thread; false when no thread could be started.
    using WorkerStarter = std::function<bool(pages::EngineThread&, std::function<void()>)>;

    CPAGE5(WizardContext& context, QWidget* frame);
    // For tests: how the worker thread is started.
    CPAGE5(WizardContext& context, QWidget* frame, WorkerStarter starter);
    ~CPAGE5() override;  // waits for the worker, should it still run

    bool initialise() override;
    // True from the worker's start until its result has been handled.
    bool updateRunning() const { return worker_.started(); }

    // The result handler: the result's text in the status line, then, one second later,
    // the page command of its outcome.
    void handleResult(UpdateResult result);

    // What the page takes as the result when the worker thread cannot be started: outside
    // the result table, so it reads "Error !!" and leads to the update-failed page.
    static constexpr UpdateResult kNoWorkerThread = -1;

  private:
    void showStatus(const QString& text);
    void showProgress(int position, int maximum);

    WorkerStarter starter_;
    pages::QueuedObserver observer_;
    pages::DisplayWait resultShown_;
    // Last: destroyed first, so the worker ends before what it uses goes.
    pages::EngineThread worker_;
};

}  // namespace tarvel
