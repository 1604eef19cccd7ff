// Renders every wizard page and the about box to PNG files, with representative run-time
// values in the session, and also the discovery box while it searches and the updating
// page half-way: tarvel-screenshots [--windows] OUTPUT_FOLDER. With --windows the
// pages are shown as real windows and taken from the screen (for use under Xvfb).
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>

#include "pages/discovery_box.h"
#include "pages/page_updating.h"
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

// A display whose model is not the image's: the incompatible-display page names it.
constexpr const char* kOtherModel = "QRT4402";

// The updating page as it stands half-way through the download, with the worker's own
// status text; the update itself is not run.
void showHalfWay(tarvel::WizardPage& updating) {
    updating.setControlText(tarvel::CPAGE5::kStatusLine, "Download firmware code...");
    if (auto* bar = updating.controlAs<QProgressBar>(tarvel::CPAGE5::kProgressBar))
        bar->setValue(50);
}

// Ports that take a moment each to be found missing, so that the search lasts long enough
// to be seen.
class SlowMissingPorts : public tarvel::PortOpener {
  public:
    tarvel::OpenResult open(const std::string&, tarvel::Clock&) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return {nullptr, tarvel::OpenError::NotFound, "no such port"};
    }
};

// The cable page with the discovery box over it, while the box searches.
QPixmap searchingOver(QWidget& cablePage, const tarvel::UpdateSession& session, bool fromScreen);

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

QPixmap searchingOver(QWidget& cablePage, const tarvel::UpdateSession& session, bool fromScreen) {
    tarvel::UpdateSession searched = session;
    searched.settings.portIndex = 0;  // the search over every port
    SlowMissingPorts ports;
    tarvel::SystemClock clock(0.1);
    tarvel::CProcessbox box(searched, ports, clock, &cablePage);
    QPixmap picture;
    QTimer::singleShot(400, &box, [&] {
        if (fromScreen) {
            picture = take(cablePage, true);
            return;
        }
        picture = cablePage.grab();
        QPainter painter(&picture);
        painter.drawPixmap(box.geometry().topLeft() - cablePage.geometry().topLeft(), box.grab());
    });
    box.run();
    return picture;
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
    // Its worker never starts: the page stays as the update left it.
    harness.registry.add(
        tarvel::kUpdatingPageId, [](tarvel::WizardContext& context, QWidget* frame) {
            return std::make_unique<tarvel::CPAGE5>(
                context, frame,
                [](tarvel::pages::EngineThread&, std::function<void()>) { return true; });
        });
    chooseSampleImage(harness.session, "TVL5500_V105.hex");
    harness.session.settings.portIndex = 3;  // page 1 names the device the port opens
    tarvel::WizardFramePage& page1 = harness.showFrame();
    // After page 1, which resets the display's identity when it starts.
    fillDisplayIdentity(harness.session);
    ok = save(take(page1, fromScreen), folder, "page_138") && ok;
    for (const int id : tarvel::kPageSlotIds) {
        // Only the incompatible-display page is shown with a display that fails the check.
        const std::string found = harness.session.displayModelId;
        if (id == tarvel::kIncompatiblePageId) harness.session.displayModelId = kOtherModel;
        tarvel::WizardPage* page = page1.getPage(id);
        harness.session.displayModelId = found;
        if (!page) {
            std::printf("FAILED to build page %d\n", id);
            ok = false;
            continue;
        }
        page->move(page1.pos());
        ok = save(take(*page, fromScreen), folder, QStringLiteral("page_%1").arg(id)) && ok;
        if (id == tarvel::kCablePageId) {
            ok = save(searchingOver(*page, harness.session, fromScreen), folder,
                      "page_142_searching") &&
                 ok;
        }
        if (id == tarvel::kUpdatingPageId) {
            showHalfWay(*page);
            ok = save(take(*page, fromScreen), folder, "page_147_progress") && ok;
        }
        page1.closePage(id);
    }
    tarvel::CABOUTDLG about(harness.config.links, harness.browser, &page1);
    ok = save(take(about, fromScreen), folder, "about_100") && ok;
    return ok ? 0 : 1;
}
