#pragma once
#include "app/app_config.h"
#include "link/update_session.h"

class QWidget;

namespace tarvel {

class PageRegistry;
class UrlOpener;

// What every page is given: the run's shared state, the configuration, the browser and
// the page factories. Owned by whoever runs the wizard; pages hold a reference.
struct WizardContext {
    UpdateSession& session;
    const AppConfig& config;
    UrlOpener& urlOpener;
    const PageRegistry& registry;
    QWidget* frame = nullptr;  // page 1, which receives every page command
};

}  // namespace tarvel
