#include "pages/page_results.h"

#include "image/describe_image.h"
#include "link/power_on.h"
#include "wizard/page_transitions.h"

namespace tarvel {

CPAGE6::CPAGE6(WizardContext& context, QWidget* frame)
    : WizardPage(context, kResultsPageId, frame), powerOnWait_(context.clock) {}

bool CPAGE6::initialise() {
    setControlText(kDescription, QString::fromStdString(describeImage(session().image)));
    powerOnWait_.start(kPowerOnDelay, [this] { powerOnOnce(); });
    return true;
}

// Runs once. The half-second pause between the two frames is spent on this thread (a
// sleep, which never ends early): the page has nothing to show meanwhile, and Exit cannot
// close the wizard between the two frames.
void CPAGE6::powerOnOnce() {
    sendPowerOn(session(), context().portOpener, context().clock);
}

}  // namespace tarvel
