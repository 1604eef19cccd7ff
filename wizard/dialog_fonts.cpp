#include "wizard/dialog_fonts.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace tarvel {

namespace {
constexpr double kArialEmPerCell = 2048.0 / 2288.0;       // units per em / (ascent + descent)
constexpr double kArialCellPixelsPerPoint = 16.0 / 10.0;  // at 96 dpi
constexpr double kDesignDpi = 96.0;

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

// Whole pixels, given as the equivalent point size: some styles scale a font by its point
// size, which a font set by pixels does not have.
void setWholePixels(QFont& font, int pixels) {
    font.setPointSizeF(qMax(1, pixels) * 72.0 / logicalDpi());
}
}  // namespace

int arialCellHeight(int points) {
    return qRound(points * kArialCellPixelsPerPoint * logicalDpi() / kDesignDpi);
}

int pixelSizeOf(const QFont& font) {
    return QFontInfo(font).pixelSize();
}

QFont arialFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont dialogFont(const DialogFontSpec& description) {
    QFont font = arialFont();
    if (description.face != QLatin1String("Arial"))
        font.setFamilies({description.face, QStringLiteral("Liberation Sans")});
    setWholePixels(font, qRound(description.points * logicalDpi() / 72.0));
    font.setWeight(description.weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

QFont cellHeightFont(int cellHeight, bool bold) {
    QFont font = arialFont();
    setWholePixels(font, qRound(cellHeight * kArialEmPerCell));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

}  // namespace tarvel
