#include "wizard/chrome_resources.h"

#include <map>

#include "wizard/chrome_table.h"
#include "wizard/dialog_fonts.h"

namespace tarvel {

namespace {

std::map<QString, QBrush>& brushes() {
    static std::map<QString, QBrush> byClass;
    return byClass;
}

QFont withWeightAndUnderline(QFont font, bool underline) {
    font.setWeight(QFont::Bold);
    font.setUnderline(underline);
    return font;
}

}  // namespace

ChromeFonts::ChromeFonts(const QFont& dialogFont)
    : title(cellHeightFont(24, true)),
      boldLabel(cellHeightFont(10, true)),
      link(withWeightAndUnderline(dialogFont, true)),
      framePage(cellHeightFont(kFramePageFontCell, true)) {}

const QBrush& classBrush(const QString& className, const QColor& colour) {
    auto it = brushes().find(className);
    if (it == brushes().end()) it = brushes().emplace(className, QBrush(colour)).first;
    return it->second;
}

int classBrushCount() {
    return static_cast<int>(brushes().size());
}

}  // namespace tarvel
