#pragma once
#include <optional>
#include <vector>

#include "wizard/page_command.h"

namespace tarvel {

// Dialog ids of the pages.
inline constexpr int kConfigurationPageId = 138;
inline constexpr int kPowerPageId = 141;
inline constexpr int kCablePageId = 142;
inline constexpr int kReadyPageId = 146;
inline constexpr int kUpdatingPageId = 147;
inline constexpr int kResultsPageId = 148;
inline constexpr int kUpdateNoDisplayPageId = 149;
inline constexpr int kIncompatiblePageId = 150;
inline constexpr int kUpdateFailedPageId = 151;
inline constexpr int kConnectNoDisplayPageId = 153;
inline constexpr int kDiscoveryBoxId = 152;
inline constexpr int kAboutBoxId = 100;

// The pages page 1 creates and destroys, in the order they are closed at the end.
inline constexpr int kPageSlotIds[] = {141, 142, 146, 147, 148, 149, 150, 151, 153};

struct PageTransition {
    int source;
    PageCommand command;
    int destination;
};

// Every move the wizard can make. A command from a page without a row does nothing;
// Exit and Follow act on any page and have no rows.
const std::vector<PageTransition>& pageTransitions();
std::optional<int> destinationOf(int sourceDialogId, PageCommand command);

}  // namespace tarvel
