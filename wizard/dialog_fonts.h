#pragma once
#include <QFont>

#include "wizard/dialog_template.h"

namespace tarvel {

// The dialogs are drawn in Arial; Liberation Sans is its metric-compatible stand-in where
// Arial is not installed.
QFont arialFont();
// A dialog's font: its point size at the screen's logical resolution, rounded to whole
// pixels as Windows does for dialogs (10 point at 96 dpi = 13 pixels).
QFont dialogFont(const DialogFontSpec& description);
// A font given by its cell height in pixels (ascent + descent), as the page chrome
// specifies its title and label fonts. Qt sizes fonts by the em, which for Arial is
// 2048 / 2288 of the cell: cell 10, 16, 24 -> 9, 14, 21 pixels.
QFont cellHeightFont(int cellHeight, bool bold);
// The height (ascent + descent) of Windows' Arial at a point size on this screen: 16
// pixels at 10 point and 96 dpi, its hinted ascent of 13 and descent of 3, in proportion
// at other sizes and resolutions.
int arialCellHeight(int points);
// The pixel size a font is drawn at.
int pixelSizeOf(const QFont& font);

}  // namespace tarvel
