#pragma once
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>

namespace tarvel {

// The fonts one page (or one about box) owns for its life: created with it, released
// with it.
class ChromeFonts {
  public:
    explicit ChromeFonts(const QFont& dialogFont);
    ChromeFonts(const ChromeFonts&) = delete;
    ChromeFonts& operator=(const ChromeFonts&) = delete;

    QFont title;      // cell 24, bold
    QFont boldLabel;  // cell 10, bold
    QFont link;       // the dialog font, bold and underlined
    QFont framePage;  // page 1's cell-16 bold font
};

// The one background brush of a page class, made on first use and shared by every
// instance of the class until the program ends.
const QBrush& classBrush(const QString& className, const QColor& colour);
// How many class brushes exist: a page entered again must find its class's brush, not make
// another, and nothing else outside shows whether it did.
int classBrushCount();

}  // namespace tarvel
