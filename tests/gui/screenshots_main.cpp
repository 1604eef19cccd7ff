// Renders every wizard page and the about box to PNG files, with representative run-time
// values in the session: tarvel-screenshots [--windows] OUTPUT_FOLDER. With --windows the
// pages are shown as real windows and taken from the screen (for use under Xvfb).
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "tests/gui/support/wizard_harness.h"
#include "wizard/about_box.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"
#include "wizard/wizard_page.h"

namespace {

// The sample images of the source tree stand in for the technician's file.
void chooseSampleImage(tarvel::UpdateSession& session, const char* fileName) {
    session.settings.imageFolder = TARVEL_SOURCE_DIR "/resources/samples/";
    session.settings.imageFileName = fileName;
}

// A display that was found and named, as discovery leaves it.
void fillDisplayIdentity(tarvel::UpdateSession& session) {
    session.identityState = tarvel::IdentityModelName;
    session.displayModelId = session.image.modelName + " LX";
    session.portName = "\\\\.\\COM3";
}

// The updating page starts a real update when it is built and the results page switches
// the display on: the port they are shown with leads nowhere, so that taking pictures never
// talks to whatever is plugged into the machine's third serial port.
void leadPortNowhere(tarvel::AppConfig& config, const QTemporaryDir& emptyFolder) {
    config.portMap[3] = emptyFolder.filePath("no-such-port").toStdString();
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
    bool ok = true;

    {
        tarvel::test::WizardHarness edid(tarvel::test::PageSet::Real);
        chooseSampleImage(edid.session, "TVL5500_VGA.ddc");
        ok = save(take(edid.showFrame(), fromScreen), folder, "page_138_edid") && ok;
    }
    tarvel::test::WizardHarness harness(tarvel::test::PageSet::Real);
    const QTemporaryDir emptyFolder;
    leadPortNowhere(harness.config, emptyFolder);
    chooseSampleImage(harness.session, "TVL5500_V105.hex");
    tarvel::WizardFramePage& page1 = harness.showFrame();
    // After page 1, which resets the display's identity when it starts.
    fillDisplayIdentity(harness.session);
    ok = save(take(page1, fromScreen), folder, "page_138") && ok;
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
