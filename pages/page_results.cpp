#include "pages/page_results.h"

#include "image/describe_image.h"
#include "link/power_on.h"
#include "pages/engine_setup.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
constexpr int kDescription = 1069;
}  // namespace

CPAGE6::CPAGE6(WizardContext& context, QWidget* frame)
    : WizardPage(context, kResultsPageId, frame),
      clock_(pages::makePageClock()),
      powerOnWait_(clock_) {}

bool CPAGE6::initialise() {
    setControlText(kDescription, QString::fromStdString(describeImage(session().image)));
    powerOnWait_.start(kPowerOnDelay, [this] { powerOnOnce(); });
    return true;
}

// Runs once; the pause between the two frames blocks this thread for half a second, as
// the display's tools always have (a sleep, which never ends early).
void CPAGE6::powerOnOnce() {
    SystemPortOpener opener = pages::makePortOpener(context().config);
    SendPowerOn(session(), opener, clock_);
}

}  // namespace tarvel
