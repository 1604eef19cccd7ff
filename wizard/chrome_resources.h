#pragma once
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QString>

namespace tarvel {

// The fonts one page (or one about box) owns for its life: created with it, released
// with it. Each instance is counted so that a page entered twice can be seen to own one
// set, not two.
class ChromeFonts {
  public:
    explicit ChromeFonts(const QFont& dialogFont);
    ~ChromeFonts();
    ChromeFonts(const ChromeFonts&) = delete;
    ChromeFonts& operator=(const ChromeFonts&) = delete;

    QFont title;      // cell 24, bold
    QFont boldLabel;  // cell 10, bold
    QFont link;       // the dialog font, bold and underlined
    QFont framePage;  // page 1's cell-16 bold font

    static int liveCount();
};

// The one background brush of a page class, made on first use and shared by every
// instance of the class until the program ends.
const QBrush& classBrush(const QString& className, const QColor& colour);
// How many class brushes exist.
int classBrushCount();

}  // namespace tarvel
