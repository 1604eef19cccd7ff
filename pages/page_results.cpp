#include "pages/page_results.h"

#include "image/load_image.h"
#include "link/power_on.h"
#include "pages/engine_setup.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
constexpr int kDescription = 1069;
// The display is given a second after the restart before it is switched on again.
constexpr Millis kPowerOnDelay{1000};
}  // namespace

CPAGE6::CPAGE6(WizardContext& context, QWidget* frame)
    : WizardPage(context, kResultsPageId, frame) {
    connect(&powerOnTimer_, &QTimer::timeout, this, [this] { powerOnOnce(); });
}

bool CPAGE6::initialise() {
    setControlText(kDescription, QString::fromStdString(describeImage(session().image)));
    const SystemClock clock = pages::makePageClock();
    powerOnTimer_.start(pages::timerIntervalMs(clock, kPowerOnDelay));
    return true;
}

// Runs on the first tick only; the pause between the two frames blocks this thread for
// half a second, as the display's tools always have.
void CPAGE6::powerOnOnce() {
    if (powerOnRunning_) return;
    powerOnRunning_ = true;
    SystemClock clock = pages::makePageClock();
    SystemPortOpener opener = pages::makePortOpener(context().config);
    SendPowerOn(session(), opener, clock);
    powerOnTimer_.stop();
    powerOnRunning_ = false;
}

}  // namespace tarvel
