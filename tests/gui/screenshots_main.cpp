// Renders every wizard page and the about box to PNG files, with representative run-time
// values in the session: tarvel-screenshots [--windows] OUTPUT_FOLDER. With --windows the
// pages are shown as real windows and taken from the screen (for use under Xvfb).
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "tests/gui/support/wizard_harness.h"
#include "wizard/about_box.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_page.h"

namespace {

void fillRepresentativeSession(tarvel::UpdateSession& session) {
    session.image.kind = tarvel::MainFirmwareA;
    session.image.modelName = "XY-100";
    session.image.version = "1.23";
    session.image.releaseDate = "2026/11/30";
    session.image.fileName = "XY-100_V123.hex";
    session.settings.imageFolder = "/home/tech/firmware/";
    session.settings.imageFileName = "XY-100_V123.hex";
}

void fillDisplayIdentity(tarvel::UpdateSession& session) {
    session.identityState = 1;
    session.displayModelId = "XY-100 LX";
    session.portName = "/dev/ttyUSB0";
}

QPixmap take(QWidget& window, bool fromScreen) {
    if (!fromScreen) return window.grab();
    window.show();
    window.raise();
    QTest::qWait(300);
    QScreen* screen = window.screen();
    const QRect frame = window.frameGeometry();
    return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
}

bool save(const QPixmap& pixmap, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name + ".png");
    const bool ok = pixmap.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool fromScreen = args.removeAll("--windows") > 0;
    const QString out = args.value(0, "out/screenshots");
    QDir folder;
    folder.mkpath(out);
    folder.setPath(out);

    tarvel::test::WizardHarness harness(tarvel::test::PageSet::Real);
    fillRepresentativeSession(harness.session);
    tarvel::WizardFramePage& page1 = harness.showFrame();
    // After page 1, which resets the display's identity when it starts.
    fillDisplayIdentity(harness.session);
    bool ok = save(take(page1, fromScreen), folder, "page_138");
    for (const int id : tarvel::kPageSlotIds) {
        tarvel::WizardPage* page = page1.getPage(id);
        if (!page) {
            std::printf("FAILED to build page %d\n", id);
            ok = false;
            continue;
        }
        page->move(page1.pos());
        ok = save(take(*page, fromScreen), folder, QStringLiteral("page_%1").arg(id)) && ok;
        page1.closePage(id);
    }
    tarvel::CABOUTDLG about(harness.config.links, harness.browser, &page1);
    ok = save(take(about, fromScreen), folder, "about_100") && ok;
    return ok ? 0 : 1;
}
