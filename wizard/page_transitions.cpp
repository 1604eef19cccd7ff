#include "wizard/page_transitions.h"

namespace tarvel {

const std::vector<PageTransition>& pageTransitions() {
    using enum PageCommand;
    static const std::vector<PageTransition> table = {
        {138, Next, 141},
        {141, Next, 142},
        {142, Next, 146},
        {146, Next, 147},
        {147, Next, 148},
        // Lets the user go on with an image that does not match the display.
        {150, Next, 146},
        {141, Back, 138},
        {142, Back, 141},
        {146, Back, 142},
        {149, Back, 141},
        {150, Back, 138},
        {151, Back, 141},
        {153, Back, 141},
        {147, UpdateNoDisplay, 149},
        {142, Incompatible, 150},
        {147, UpdateFailed, 151},
        {142, ConnectNoDisplay, 153},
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
