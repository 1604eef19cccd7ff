#pragma once
#include <memory>

#include "tarvel/version.h"  // the numbers the box shows, from project(VERSION)
#include "wizard/dialog_window.h"
#include "wizard/site_links.h"

namespace tarvel {

class ChromeFonts;
class UrlOpener;

inline constexpr int kAboutTitleId = 1025;
inline constexpr int kAboutVersionId = 1065;
inline constexpr int kAboutBandId = 1078;

// The about box: name, version, legal line and the product link, over a light grey body
// with the button-face band under its OK button. Modal; OK, Escape and the close box
// close it. Its link opens the configured product address on any release over the label.
class CABOUTDLG : public DialogWindow {
    Q_OBJECT
  public:
    CABOUTDLG(const SiteLinks& links, UrlOpener& opener, QWidget* parent);
    ~CABOUTDLG() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void applyLook();

    const SiteLinks& links_;
    UrlOpener& opener_;
    std::unique_ptr<ChromeFonts> fonts_;
};

}  // namespace tarvel
