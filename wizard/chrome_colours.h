#pragma once
#include <QColor>

namespace tarvel {

// The colours of the page chrome. The two reds differ by one in blue: the "Error during
// update" page uses the second.
inline const QColor kPageBackground{236, 233, 216};
inline const QColor kDoneStepText{191, 191, 191};
inline const QColor kCurrentStepText{115, 186, 0};
inline const QColor kFailureRed{232, 6, 73};
inline const QColor kUpdateFailureRed{232, 6, 72};
inline const QColor kLinkText{0, 0, 255};
inline const QColor kNoteRed{255, 0, 0};
inline const QColor kAboutBackground{250, 250, 250};
inline const QColor kFieldBackground{255, 255, 255};

}  // namespace tarvel
