#pragma once
#include <QString>
#include <memory>

#include "wizard/chrome_resources.h"
#include "wizard/chrome_table.h"

class QPainter;
class QWidget;

namespace tarvel {

class DialogWindow;

// The frame every page wears: icon, step labels by step state, title and label fonts, the
// colours, the support link text and the bottom band. Built once per page visit; its fonts
// live and die with it.
class PageChrome {
  public:
    PageChrome(DialogWindow& page, const PageChromeRow& row);
    ~PageChrome();
    PageChrome(const PageChrome&) = delete;
    PageChrome& operator=(const PageChrome&) = delete;

    // Applies the chrome; the error pages show `supportAddress` in their link label.
    void apply(const QString& supportAddress);
    // Fills the bottom band with the system's button-face colour, read at each paint.
    void paintBand(QPainter& painter) const;

    const PageChromeRow& row() const { return row_; }
    const ChromeFonts& fonts() const { return *fonts_; }
    QWidget* linkLabel() const;

  private:
    void applyFramePageLook();
    void applyPageLook();
    void applyStepLabels();
    void wrapInsideBullet(QWidget& label, int step);

    DialogWindow& page_;
    const PageChromeRow& row_;
    std::unique_ptr<ChromeFonts> fonts_;
};

// Sets the colour a control draws its text in.
void setTextColour(QWidget& widget, const QColor& colour);
// The look of a link label: blue, in the link font, on one line.
void styleAsLink(QWidget& label, const QFont& linkFont);
// Sets the colour that fills a widget's background (its window, or its field for edits
// and lists).
void setBackgroundColour(QWidget& widget, const QBrush& brush);
// Fills the band control's rectangle of `dialog` with the application's button face.
void paintBottomBand(QPainter& painter, const QWidget* band);

}  // namespace tarvel
