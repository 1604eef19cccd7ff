#include "tests/gui/support/wizard_harness.h"

#include <QCoreApplication>
#include <QTest>

#include "pages/page1.h"
#include "pages/page_factories.h"
#include "wizard/page_command.h"

namespace tarvel::test {

WizardHarness::WizardHarness() : context{session, config, browser, registry} {
    registerPages(registry);
}

WizardHarness::~WizardHarness() = default;

CPAGE1& WizardHarness::showPage1() {
    page1 = std::make_unique<CPAGE1>(context);
    page1->initialise();
    page1->show();
    settle();
    return *page1;
}

void WizardHarness::post(int source, PageCommand command) {
    QCoreApplication::postEvent(page1.get(), new PageCommandEvent(source, command));
    settle();
}

WizardPage* WizardHarness::current() const { return page1 ? page1->currentPage() : nullptr; }

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace tarvel::test
