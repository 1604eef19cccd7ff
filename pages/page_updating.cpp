#include "pages/page_updating.h"

#include <QProgressBar>
#include <algorithm>

#include "link/power_on.h"
#include "link/update_worker.h"
#include "pages/page_texts.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
constexpr int kProgressMaximum = 100;

// Where the wizard goes after the update, by the result's outcome.
struct OutcomeCommand {
    ResultOutcome outcome;
    PageCommand command;
};
constexpr OutcomeCommand kOutcomeCommands[] = {
    {ResultOutcome::Success, PageCommand::Next},
    {ResultOutcome::NoDisplay, PageCommand::UpdateNoDisplay},
    {ResultOutcome::Failure, PageCommand::UpdateFailed},
};

bool startOnNewThread(pages::EngineThread& thread, std::function<void()> work) {
    return thread.start(std::move(work));
}
}  // namespace

PageCommand pages::commandAfter(ResultOutcome outcome) {
    for (const OutcomeCommand& row : kOutcomeCommands) {
        if (row.outcome == outcome) return row.command;
    }
    return PageCommand::UpdateFailed;
}

CPAGE5::CPAGE5(WizardContext& context, QWidget* frame) : CPAGE5(context, frame, startOnNewThread) {}

CPAGE5::CPAGE5(WizardContext& context, QWidget* frame, WorkerStarter starter)
    : WizardPage(context, kUpdatingPageId, frame),
      starter_(std::move(starter)),
      resultShown_(context.clock) {
    if (QWidget* status = control(kStatusLine)) status->setAccessibleName("Status");
    if (QWidget* bar = control(kProgressBar)) bar->setAccessibleName("Update progress");
    observer_.deliverStatus(this, [this](const QString& text) { showStatus(text); });
    observer_.deliverProgress(
        this, [this](int position, int maximum) { showProgress(position, maximum); });
}

CPAGE5::~CPAGE5() {
    worker_.join();
}

bool CPAGE5::initialise() {
    const UpdateSession& s = session();
    fillTitleWithModel(kTitle);
    fillControlTemplate(
        kDisplayLine,
        {QString::fromStdString(pages::displayLine(s, pages::DisplayLineStyle::Updating))});
    if (auto* bar = controlAs<QProgressBar>(kProgressBar)) {
        bar->setRange(0, kProgressMaximum);
        bar->setValue(0);
    }
    const bool started = starter_(worker_, [this] {
        const UpdateResult result =
            runUpdate(session(), context().portOpener, context().clock, observer_);
        // The worker's last act; the page handles the result on its own thread.
        QMetaObject::invokeMethod(
            this, [this, result] { handleResult(result); }, Qt::QueuedConnection);
    });
    if (!started) handleResult(kNoWorkerThread);
    return true;
}

void CPAGE5::handleResult(UpdateResult result) {
    const ResultInfo& info = lookupResult(result);
    worker_.join();  // it has posted its result and touches nothing more
    showStatus(QString::fromStdString(std::string(info.statusText)));
    const PageCommand command = pages::commandAfter(info.outcome);
    resultShown_.start(kResultShownFor, [this, command] { postCommand(command); });
}

void CPAGE5::showStatus(const QString& text) {
    setControlText(kStatusLine, text);
}

void CPAGE5::showProgress(int position, int maximum) {
    auto* bar = controlAs<QProgressBar>(kProgressBar);
    if (!bar || maximum <= 0) return;
    bar->setValue(std::clamp(position * kProgressMaximum / maximum, 0, kProgressMaximum));
}

}  // namespace tarvel
