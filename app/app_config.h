#pragma once
#include <map>
#include <string>

namespace tarvel {

// The two web sites the wizard links to. Kept with the settings so that no page holds an
// address of its own.
struct SiteLinks {
    std::string productUrl = "http://www.tarvel.example/";
    std::string supportUrl = "http://www.tarvel.example/support";
};

// What the settings store holds besides the five update settings.
struct AppConfig {
    SiteLinks links;
    // Port number -> device path or "tcp://HOST:PORT", for the port-name resolver.
    std::map<int, std::string> portMap;
};

}  // namespace tarvel
