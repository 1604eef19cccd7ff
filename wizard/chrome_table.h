#pragma once
#include <QColor>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarvel {

enum class StepState : std::uint8_t { Pending, Done, Current, Failed, AfterFailure };

inline constexpr int kStepCount = 6;
inline constexpr int kFirstStepLabelId = 1025;  // labels 1025 .. 1030
inline constexpr int kLinkLabelId = 1075;
inline constexpr int kAboutButtonId = 1019;
inline constexpr int kBackButtonId = 1018;
inline constexpr int kNextButtonId = 3;

// What one page's chrome looks like: its row of the table of pages.
struct PageChromeRow {
    int dialogId;
    std::array<StepState, kStepCount> steps;
    int titleId;
    std::vector<int> boldIds;                         // controls in the bold label font
    QColor failureRed;                                // failed and after-failure step labels
    std::vector<std::pair<int, QColor>> bodyColours;  // body lines with their own colour
    int exitButtonId;
    int bandId;
    bool closeBoxIsExit;  // the updating page cannot be closed
    bool hasLinkLabel;    // the error pages carry the support link
};

const std::vector<PageChromeRow>& pageChromeTable();
const PageChromeRow* chromeRowFor(int dialogId);

// Bullet bitmap of a step state; 0 for a pending step, which has none.
int bulletBitmapOf(StepState state);
// Label text colour of a step state; invalid for a pending step (default colour).
QColor stepLabelColour(StepState state, const PageChromeRow& row);

// Page 1 keeps the system's dialog colours and uses its own larger font.
inline constexpr int kFramePageFontCell = 16;
inline const std::vector<int> kFramePageLargeFontIds = {1025, 1031, 1032, 1063};
inline const std::vector<int> kFramePageWhiteFieldIds = {1002, 1048};

}  // namespace tarvel
