#pragma once
#include <map>
#include <string>

#include "wizard/site_links.h"

namespace tarvel {

// What the settings store holds besides the five update settings.
struct AppConfig {
    SiteLinks links;
    // Port number -> device path or "tcp://HOST:PORT", for the port-name resolver.
    std::map<int, std::string> portMap;
};

}  // namespace tarvel
