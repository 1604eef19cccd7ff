#pragma once
#include <cstdint>
#include <memory>

#include "wizard/dialog_window.h"
#include "wizard/site_links.h"

namespace tarvel {

class ChromeFonts;
class UrlOpener;

// The software's own version, shown by the about box (independent of the executable's
// version record).
inline constexpr std::uint16_t kVersionMajor = 1;
inline constexpr std::uint16_t kVersionMinor = 0;
inline constexpr std::uint16_t kVersionBuild = 2;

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
