// The wizard's composition root: the application object, the page classes and the
// browser, put together once.
#include "app/application.h"
#include "pages/page_configuration.h"
#include "pages/page_factories.h"
#include "tarvel/version.h"
#include "wizard/page_registry.h"
#include "wizard/url_opener.h"

int main(int argc, char** argv) {
    tarvel::CKestrelApp app(argc, argv);
    tarvel::CKestrelApp::setDesktopFileName(tarvel::kApplicationId);
    tarvel::CKestrelApp::setApplicationVersion(tarvel::kVersionText);
    app.run([](tarvel::CKestrelApp& application) {
        tarvel::PageRegistry registry;
        tarvel::registerPages(registry);
        tarvel::DesktopUrlOpener browser;
        tarvel::WizardContext context = application.wizardContext(browser, registry);
        tarvel::CPAGE1 page1(context);
        page1.run();
    });
    return 0;
}
