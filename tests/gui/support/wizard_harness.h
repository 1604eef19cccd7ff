#pragma once
#include <QUrl>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "link/port/clock.h"
#include "link/port/system_port_opener.h"
#include "link/port/tracing_port.h"
#include "link/update_session.h"
#include "wizard/page_command.h"
#include "wizard/page_registry.h"
#include "wizard/url_opener.h"
#include "wizard/wizard_context.h"

namespace tarvel {
class CPAGE1;
class WizardFramePage;
class WizardPage;
}  // namespace tarvel

namespace tarvel::test {

// Stands in for the browser: records what would have been opened.
class RecordingUrlOpener : public UrlOpener {
  public:
    void openUrl(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

enum class PageSet {
    Real,   // the page classes of pages/, page 1 included
    Plain,  // every page a WizardPage built from its template: chrome and buttons, no body
};

// The wizard as the application builds it, with a recording browser. The clock and the
// ports are made when page 1 is shown, from the configuration and TARVEL_TIME_SCALE as they
// stand then.
struct WizardHarness {
    explicit WizardHarness(PageSet pages = PageSet::Plain);
    ~WizardHarness();

    UpdateSession session;
    AppConfig config;
    RecordingUrlOpener browser;
    PageRegistry registry;
    SystemClock clock;
    SystemPortOpener portOpener;
    TraceLog trace;  // what the pages did on the ports, with the clock's times
    TracingPortOpener tracingPortOpener{portOpener, trace};
    WizardContext context;
    std::unique_ptr<WizardFramePage> frame;
    PageSet pageSet;
    int pagesMade = 0;  // pages the registry's factories have made

    // Builds page 1 and shows it (not modally).
    WizardFramePage& showFrame();
    // Posts a page command as page `source` would, and lets the frame carry it out.
    void post(int source, PageCommand command);
    // Brings the wizard from page 1 to `dialogId` by the moves of the transition table.
    bool goTo(int dialogId);
    // The page on top.
    WizardPage* current() const;
    // Its dialog id; 0 while no page is on top.
    int currentDialogId() const;
    // Clicks Next on the page on top, as a user would, and lets the frame move.
    void pressNext();
};

// The wizard of the real pages with page 1 shown, on the image file and the port a user's
// last run chose; `devices` maps COM numbers to devices before the ports are made.
struct WizardOnPage1 {
    WizardOnPage1(const std::string& imageFolder, const std::string& imageFileName,
                  std::uint8_t portIndex, const std::map<int, std::string>& devices = {});
    int at() const { return harness.currentDialogId(); }
    void next() { harness.pressNext(); }

    WizardHarness harness{PageSet::Real};
    CPAGE1* page1 = nullptr;
};

// The moves from page 1 to a page, as (source, command) pairs; empty for page 1.
std::vector<std::pair<int, PageCommand>> pathTo(int dialogId);

// Lets posted events and deferred deletions run.
void settle();

}  // namespace tarvel::test
