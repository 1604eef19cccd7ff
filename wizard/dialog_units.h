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
    int baseX = 7;
    int baseY = 16;

    static DialogUnits forFont(const QFont& font);

    int toPixelsX(int x) const;
    int toPixelsY(int y) const;
    QPoint toPixels(QPoint p) const { return {toPixelsX(p.x()), toPixelsY(p.y())}; }
    QSize toPixels(QSize s) const { return {toPixelsX(s.width()), toPixelsY(s.height())}; }
    QRect toPixels(const QRect& r) const { return {toPixels(r.topLeft()), toPixels(r.size())}; }
};

}  // namespace tarvel
