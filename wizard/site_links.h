#pragma once
#include <string>

namespace tarvel {

// The two web sites the wizard links to: the product site of the about box and the support
// site of the error pages. Given to the wizard with its context, so that no page holds an
// address of its own.
struct SiteLinks {
    std::string productUrl = "http://www.tarvel.example/";
    std::string supportUrl = "http://www.tarvel.example/support";
};

}  // namespace tarvel
