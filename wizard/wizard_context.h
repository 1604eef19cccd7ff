#pragma once
#include "link/port/clock.h"
#include "link/port/port_resolver.h"
#include "link/port/serial_port.h"
#include "link/update_session.h"
#include "wizard/site_links.h"

class QWidget;

namespace tarvel {

class PageRegistry;
class UrlOpener;

// What every page is given: the run's shared state, the web sites, the browser, the page
// factories, and the engine's parts the pages hand on to discovery, the update and the
// power-on. Made once by whoever runs the wizard; pages hold a reference.
struct WizardContext {
    UpdateSession& session;
    const SiteLinks& links;
    UrlOpener& urlOpener;
    const PageRegistry& registry;
    PortOpener& portOpener;     // the display's ports
    const PortResolver& ports;  // which device each port name opens, as page 1 shows it
    Clock& clock;               // every protocol pause and port timeout
    QWidget* frame = nullptr;   // page 1, which receives every page command
};

}  // namespace tarvel
