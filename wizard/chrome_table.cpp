#include "wizard/chrome_table.h"

#include "wizard/artwork.h"
#include "wizard/chrome_colours.h"
#include "wizard/dialog_ids.h"

namespace tarvel {

// Columns: dialog, step states, title, bold label font on, failure red, body line colours,
// Exit button, bottom band, close box is Exit, support link.
// clang-format off
const std::vector<PageChromeRow>& pageChromeTable() {
    using enum StepState;
    static const std::vector<PageChromeRow> table = {
        {kConfigurationPageId, {Current, Pending, Pending, Pending, Pending, Pending}, 1053, {},
         kFailureRed, {}, 1037, 1078, true, false},
        {kPowerPageId, {Done, Current, Pending, Pending, Pending, Pending}, 1077, {1025, 1026},
         kFailureRed, {{1034, kNoteRed}}, 1037, 1078, true, false},
        {kCablePageId, {Done, Done, Current, Pending, Pending, Pending}, 1036, {1025, 1026, 1027},
         kFailureRed, {}, 1047, 1078, true, false},
        {kReadyPageId, {Done, Done, Done, Current, Pending, Pending}, 1036,
         {1025, 1026, 1027, 1028, 1032, 1036, 1067}, kFailureRed,
         {{1032, kUpdateFailureRed}}, 1047, 1078, true, false},
        {kUpdatingPageId, {Done, Done, Done, Done, Current, Pending}, 1053,
         {1025, 1026, 1027, 1028, 1029, 1041, 1053, 1066, 1067}, kFailureRed, {}, 1037, 1078,
         false, false},
        {kResultsPageId, {Done, Done, Done, Done, Done, Current}, 1053,
         {1025, 1026, 1027, 1028, 1029, 1030, 1053, 1069}, kFailureRed, {}, 1037, 1078, true,
         false},
        {kUpdateNoDisplayPageId, {Done, Done, Done, Done, Failed, AfterFailure}, 1038,
         {1025, 1026, 1027, 1028, 1029, 1030, 1036}, kFailureRed, {}, 1037, 1078, true, true},
        {kIncompatiblePageId, {Done, Done, Failed, Pending, Pending, Pending}, 1038,
         {1025, 1026, 1027, 1032, 1036}, kFailureRed, {}, 1037, 1078, true, true},
        // The "Results" step looks pending but its label is bold; 1078 is a body line here,
        // the band is 1079.
        {kUpdateFailedPageId, {Done, Done, Done, Done, Failed, Pending}, 1038,
         {1025, 1026, 1027, 1028, 1029, 1030, 1034, 1036, 1038}, kUpdateFailureRed,
         {{1036, kUpdateFailureRed},
          {1076, kUpdateFailureRed},
          {1077, kUpdateFailureRed},
          {1078, kUpdateFailureRed}},
         1037, 1079, true, true},
        {kConnectNoDisplayPageId, {Done, Done, Failed, Pending, Pending, Pending}, 1038,
         {1025, 1026, 1027, 1036}, kFailureRed, {}, 1037, 1078, true, true},
    };
    return table;
}
// clang-format on

const PageChromeRow* chromeRowFor(int dialogId) {
    for (const PageChromeRow& row : pageChromeTable()) {
        if (row.dialogId == dialogId) return &row;
    }
    return nullptr;
}

int bulletBitmapOf(StepState state) {
    switch (state) {
        case StepState::Done:
            return kBulletDoneBitmap;
        case StepState::Current:
            return kBulletCurrentBitmap;
        case StepState::Failed:
            return kBulletFailedBitmap;
        case StepState::AfterFailure:
            return kBulletAfterFailureBitmap;
        case StepState::Pending:
            return 0;
    }
    return 0;
}

QColor stepLabelColour(StepState state, const PageChromeRow& row) {
    switch (state) {
        case StepState::Done:
            return kDoneStepText;
        case StepState::Current:
            return kCurrentStepText;
        case StepState::Failed:
        case StepState::AfterFailure:
            return row.failureRed;
        case StepState::Pending:
            return {};
    }
    return {};
}

}  // namespace tarvel
