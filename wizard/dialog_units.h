#pragma once
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace tarvel {

// Dialog units of a dialog font, converted to pixels the way Windows lays out dialog
// templates: horizontal base = (width of A-Z a-z / 26 + 1) / 2,
// vertical base = the font's height; x px = x * horizontal / 4, y px = y * vertical / 8.
// The layout therefore keeps its designed proportions whatever the font's pixel size.
struct DialogUnits {
    int baseX = 8;
    int baseY = 16;

    // The horizontal base measured on the font; the vertical one is Arial's height at the
    // given point size (arialCellHeight), whatever face stands in for Arial here: the
    // stand-ins are as wide as Arial but not as high, and the pictures and bullets of the
    // pages are drawn for Arial's two pixels per unit at 96 dpi.
    static DialogUnits forFont(const QFont& font, int points);

    int toPixelsX(int x) const;
    int toPixelsY(int y) const;
    QPoint toPixels(QPoint p) const { return {toPixelsX(p.x()), toPixelsY(p.y())}; }
    QSize toPixels(QSize s) const { return {toPixelsX(s.width()), toPixelsY(s.height())}; }
    QRect toPixels(const QRect& r) const { return {toPixels(r.topLeft()), toPixels(r.size())}; }
};

}  // namespace tarvel
