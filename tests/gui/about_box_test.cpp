// The about box: texts, colours, and how it closes.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "tests/gui/support/wizard_harness.h"
#include "wizard/about_box.h"
#include "wizard/chrome_colours.h"
#include "wizard/wizard_frame.h"

using tarvel::CABOUTDLG;
using tarvel::test::WizardHarness;

namespace {
// Runs the box modally and acts on it once it is up; returns its result.
int runAbout(CABOUTDLG& about, const std::function<void()>& act) {
    QTimer::singleShot(0, &about, act);
    return about.exec();
}
}  // namespace

class AboutBoxTest : public QObject {
    Q_OBJECT
  private slots:
    void showsNameVersionAndLegalLine() {
        WizardHarness wizard;
        CABOUTDLG about(wizard.config.links, wizard.browser, nullptr);
        QCOMPARE(about.windowTitle(), QString("About Tarvel Firmware Updater"));
        QCOMPARE(about.controlText(tarvel::kAboutVersionId), QString("Software version Ver 1.0.2"));
        QCOMPARE(about.controlText(tarvel::kAboutTitleId), QString("Firmware Updater"));
        QVERIFY(about.control(tarvel::kAboutTitleId)->font().bold());
        QVERIFY(!about.controlText(1027).isEmpty());
        QCOMPARE(about.size(), about.units().toPixels(QSize(213, 93)));
    }

    void bodyIsLightGreyAndBandButtonFace() {
        WizardHarness wizard;
        CABOUTDLG about(wizard.config.links, wizard.browser, nullptr);
        const QPalette original = QApplication::palette();
        QPalette palette = original;
        palette.setColor(QPalette::Button, QColor(40, 60, 200));
        QApplication::setPalette(palette);
        const QImage image = about.grab().toImage();
        const QRect band = about.control(tarvel::kAboutBandId)->geometry();
        QCOMPARE(QColor(image.pixel(band.left() + 3, band.bottom() - 2)), QColor(40, 60, 200));
        QCOMPARE(QColor(image.pixel(about.width() - 4, 4)), tarvel::kAboutBackground);
        QApplication::setPalette(original);
    }

    void okEscapeAndCloseBoxCloseIt() {
        WizardHarness wizard;
        {
            CABOUTDLG about(wizard.config.links, wizard.browser, nullptr);
            QCOMPARE(
                runAbout(
                    about,
                    [&] { QTest::mouseClick(about.controlAs<QPushButton>(1), Qt::LeftButton); }),
                1);
        }
        {
            CABOUTDLG about(wizard.config.links, wizard.browser, nullptr);
            QCOMPARE(runAbout(about, [&] { QTest::keyClick(&about, Qt::Key_Escape); }), 0);
        }
        {
            CABOUTDLG about(wizard.config.links, wizard.browser, nullptr);
            QCOMPARE(runAbout(about, [&] { about.close(); }), 0);
        }
    }

    // About on a page opens the box over it; Escape closes the box and leaves the page.
    void aboutButtonOpensTheBoxOverThePage() {
        WizardHarness wizard;
        tarvel::WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(146));
        tarvel::WizardPage* page = wizard.current();
        bool sawBox = false;
        QTimer::singleShot(0, page, [&] {
            auto* box = qobject_cast<CABOUTDLG*>(QApplication::activeModalWidget());
            sawBox = box && box->parentWidget() == page;
            if (box) QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::mouseClick(page->aboutButton(), Qt::LeftButton);
        QVERIFY(sawBox);
        tarvel::test::settle();
        QCOMPARE(wizard.current(), page);
        QVERIFY(page->isVisible());
        QVERIFY(frame.isVisible());
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
