#include "wizard/dialog_units.h"

#include <QFontMetrics>

#include "wizard/dialog_fonts.h"

namespace tarvel {

namespace {
// Rounded a * b / c, as the platform's MulDiv.
int mulDiv(int a, int b, int c) {
    return (a * b + (a >= 0 ? c / 2 : -c / 2)) / c;
}
}  // namespace

DialogUnits DialogUnits::forFont(const QFont& font, int points) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogUnits units;
    units.baseX = (letters / 26 + 1) / 2;
    units.baseY = arialCellHeight(points);
    return units;
}

int DialogUnits::toPixelsX(int x) const {
    return mulDiv(x, baseX, 4);
}
int DialogUnits::toPixelsY(int y) const {
    return mulDiv(y, baseY, 8);
}

}  // namespace tarvel
