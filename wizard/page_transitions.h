#pragma once
#include <optional>
#include <vector>

#include "wizard/dialog_ids.h"
#include "wizard/page_command.h"

namespace tarvel {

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
