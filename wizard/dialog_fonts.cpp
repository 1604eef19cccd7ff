#include "wizard/dialog_fonts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtMath>

namespace tarvel {

namespace {
constexpr double kArialEmPerCell = 2048.0 / 2288.0;  // units per em / (ascent + descent)

double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}
}  // namespace

QFont arialFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont dialogFont(const DialogFontSpec& spec) {
    QFont font = arialFont();
    if (spec.face != QLatin1String("Arial")) font.setFamilies({spec.face, QStringLiteral("Liberation Sans")});
    font.setPixelSize(qMax(1, qRound(spec.points * logicalDpi() / 72.0)));
    font.setWeight(spec.weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

QFont cellHeightFont(int cellHeight, bool bold) {
    QFont font = arialFont();
    font.setPixelSize(qMax(1, qRound(cellHeight * kArialEmPerCell)));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

}  // namespace tarvel
