#include "wizard/page_transitions.h"

namespace tarvel {

const std::vector<PageTransition>& pageTransitions() {
    using enum PageCommand;
    static const std::vector<PageTransition> table = {
        {kConfigurationPageId, Next, kPowerPageId},
        {kPowerPageId, Next, kCablePageId},
        {kCablePageId, Next, kReadyPageId},
        {kReadyPageId, Next, kUpdatingPageId},
        {kUpdatingPageId, Next, kResultsPageId},
        // Lets the user go on with an image that does not match the display.
        {kIncompatiblePageId, Next, kReadyPageId},
        {kPowerPageId, Back, kConfigurationPageId},
        {kCablePageId, Back, kPowerPageId},
        {kReadyPageId, Back, kCablePageId},
        {kUpdateNoDisplayPageId, Back, kPowerPageId},
        {kIncompatiblePageId, Back, kConfigurationPageId},
        {kUpdateFailedPageId, Back, kPowerPageId},
        {kConnectNoDisplayPageId, Back, kPowerPageId},
        {kUpdatingPageId, UpdateNoDisplay, kUpdateNoDisplayPageId},
        {kCablePageId, Incompatible, kIncompatiblePageId},
        {kUpdatingPageId, UpdateFailed, kUpdateFailedPageId},
        {kCablePageId, ConnectNoDisplay, kConnectNoDisplayPageId},
    };
    return table;
}

std::optional<int> destinationOf(int sourceDialogId, PageCommand command) {
    for (const PageTransition& row : pageTransitions()) {
        if (row.source == sourceDialogId && row.command == command) return row.destination;
    }
    return std::nullopt;
}

}  // namespace tarvel
