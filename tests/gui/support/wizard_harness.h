#pragma once
#include <QUrl>
#include <memory>
#include <vector>

#include "app/site_links.h"
#include "link/update_session.h"
#include "wizard/page_command.h"
#include "wizard/page_registry.h"
#include "wizard/url_opener.h"
#include "wizard/wizard_context.h"

namespace tarvel {
class CPAGE1;
class WizardPage;
}

namespace tarvel::test {

// Stands in for the browser: records what would have been opened.
class RecordingUrlOpener : public UrlOpener {
public:
    void openUrl(const QUrl& url) override { opened.push_back(url); }
    std::vector<QUrl> opened;
};

// The wizard as the application builds it: a session, the configuration, the real page
// classes and page 1, with a recording browser.
struct WizardHarness {
    WizardHarness();
    ~WizardHarness();

    UpdateSession session;
    AppConfig config;
    RecordingUrlOpener browser;
    PageRegistry registry;
    WizardContext context;
    std::unique_ptr<CPAGE1> page1;

    // Builds page 1 and shows it (not modally).
    CPAGE1& showPage1();
    // Posts a page command as page `source` would, and lets the frame carry it out.
    void post(int source, PageCommand command);
    // The page on top.
    WizardPage* current() const;
};

// Lets posted events and deferred deletions run.
void settle();

}  // namespace tarvel::test
