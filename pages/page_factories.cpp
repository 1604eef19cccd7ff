#include "pages/page_factories.h"

#include "pages/page_cable.h"
#include "pages/page_error_incompatible.h"
#include "pages/page_errors.h"
#include "pages/page_power.h"
#include "pages/page_ready.h"
#include "pages/page_results.h"
#include "pages/page_updating.h"
#include "wizard/page_registry.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
template <class Page>
PageFactory factoryOf() {
    return [](WizardContext& context, QWidget* frame) -> std::unique_ptr<WizardPage> {
        return std::make_unique<Page>(context, frame);
    };
}
}  // namespace

void registerPages(PageRegistry& registry) {
    registry.add(kPowerPageId, factoryOf<CPAGE2>());
    registry.add(kCablePageId, factoryOf<CPAGE3>());
    registry.add(kReadyPageId, factoryOf<CPAGE4>());
    registry.add(kUpdatingPageId, factoryOf<CPAGE5>());
    registry.add(kResultsPageId, factoryOf<CPAGE6>());
    registry.add(kUpdateNoDisplayPageId, factoryOf<CERRPAGE01>());
    registry.add(kIncompatiblePageId, factoryOf<CERRPAGE02>());
    registry.add(kUpdateFailedPageId, factoryOf<CERRPAGE03>());
    registry.add(kConnectNoDisplayPageId, factoryOf<CERRPAGE04>());
}

}  // namespace tarvel
