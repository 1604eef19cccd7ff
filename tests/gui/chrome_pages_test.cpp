// The chrome every page wears, read back from the built widgets.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "tests/gui/support/wizard_harness.h"
#include "wizard/artwork.h"
#include "wizard/chrome_colours.h"
#include "wizard/chrome_resources.h"
#include "wizard/chrome_table.h"
#include "wizard/dialog_fonts.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

using tarvel::StepState;
using tarvel::WizardPage;
using tarvel::test::WizardHarness;

namespace {

QColor textColour(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}
QColor defaultText() {
    return QApplication::palette().color(QPalette::WindowText);
}

std::unique_ptr<WizardPage> plainPage(WizardHarness& wizard, int id) {
    return std::make_unique<WizardPage>(wizard.context, id, nullptr);
}

bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

struct ButtonStates {
    int dialogId;
    bool about, back, next, exit;
};
const ButtonStates kButtonStates[] = {
    {138, true, false, true, true},    {141, true, true, true, true},
    {142, true, true, true, true},     {146, true, true, true, true},
    {147, false, false, false, false}, {148, true, false, false, true},
    {149, true, true, false, true},    {150, true, true, false, true},
    {151, true, true, false, true},    {153, true, true, false, true},
};

}  // namespace

class ChromePagesTest : public QObject {
    Q_OBJECT
  private slots:
    void stepLabelsAndBulletsFollowTheStepStates_data() {
        QTest::addColumn<int>("dialogId");
        for (const tarvel::PageChromeRow& row : tarvel::pageChromeTable()) {
            if (row.dialogId != tarvel::kConfigurationPageId)
                QTest::addRow("%d", row.dialogId) << row.dialogId;
        }
    }
    void stepLabelsAndBulletsFollowTheStepStates() {
        QFETCH(int, dialogId);
        WizardHarness wizard;
        const auto page = plainPage(wizard, dialogId);
        const tarvel::PageChromeRow& row = *tarvel::chromeRowFor(dialogId);
        for (int step = 0; step < tarvel::kStepCount; ++step) {
            const StepState state = row.steps[step];
            QWidget* label = page->control(tarvel::kFirstStepLabelId + step);
            QVERIFY(label);
            const QColor expected =
                state == StepState::Pending ? defaultText() : tarvel::stepLabelColour(state, row);
            QCOMPARE(textColour(label), expected);
            const bool bold = contains(row.boldIds, label->property("controlId").toInt());
            QCOMPARE(label->font().bold(), bold || page->font().bold());
            QCOMPARE(tarvel::pixelSizeOf(label->font()), bold ? 9 : 13);

            auto* bullet = page->findChild<QLabel*>(QStringLiteral("bullet%1").arg(step + 1));
            if (state == StepState::Pending) {
                QVERIFY(!bullet || bullet->isHidden());
            } else {
                QVERIFY(bullet && !bullet->isHidden());
                QCOMPARE(bullet->property("bitmap").toInt(), tarvel::bulletBitmapOf(state));
            }
        }
        QWidget* title = page->control(row.titleId);
        QCOMPARE(tarvel::pixelSizeOf(title->font()), 21);
        QVERIFY(title->font().bold());
    }

    // The table's values as the pages must show them.
    // A step label's text stays inside its bullet, wrapping where it is written without its
    // line break (step 3 of the update-failed page), as the other pages' labels break.
    void stepLabelsWrapInsideTheirBullets() {
        WizardHarness wizard;
        for (const tarvel::PageChromeRow& row : tarvel::pageChromeTable()) {
            if (row.dialogId == tarvel::kConfigurationPageId) continue;
            const auto page = plainPage(wizard, row.dialogId);
            for (int step = 1; step <= tarvel::kStepCount; ++step) {
                auto* label = page->controlAs<QLabel>(tarvel::kFirstStepLabelId + step - 1);
                auto* bullet = page->findChild<QWidget*>(QString("bullet%1").arg(step));
                if (!label || !bullet) continue;
                const QRect text = label->fontMetrics().boundingRect(
                    label->contentsRect(), Qt::TextWordWrap | Qt::AlignLeft, label->text());
                QVERIFY2(label->mapToParent(text.topRight()).x() < bullet->geometry().right(),
                         qPrintable(QString("step %1 on %2").arg(step).arg(row.dialogId)));
            }
        }
        const auto failed = plainPage(wizard, tarvel::kUpdateFailedPageId);
        auto* connect = failed->controlAs<QLabel>(1027);
        QCOMPARE(connect->text(), QString("Connect Display to this computer"));
        const QRect lines = connect->fontMetrics().boundingRect(connect->contentsRect(),
                                                                Qt::TextWordWrap, connect->text());
        const int line = connect->fontMetrics().lineSpacing();
        QVERIFY(lines.height() > line && lines.height() < 3 * line);  // two lines
        QVERIFY(connect->contentsRect().height() >= lines.height());
    }

    void failureColoursAndBoldLines() {
        WizardHarness wizard;
        const auto updateFailed = plainPage(wizard, 151);
        QCOMPARE(textColour(updateFailed->control(1029)), QColor(232, 6, 72));
        for (const int id : {1036, 1076, 1077, 1078})
            QCOMPARE(textColour(updateFailed->control(id)), QColor(232, 6, 72));
        // The "Results" step: drawn as pending, bold label, its after-failure bullet held hidden.
        QCOMPARE(textColour(updateFailed->control(1030)), defaultText());
        QCOMPARE(tarvel::pixelSizeOf(updateFailed->control(1030)->font()), 9);
        auto* hiddenBullet = updateFailed->findChild<QLabel*>("bullet6");
        QVERIFY(hiddenBullet && hiddenBullet->isHidden());
        QCOMPARE(hiddenBullet->property("bitmap").toInt(), 153);

        const auto notFound = plainPage(wizard, 149);
        QCOMPARE(textColour(notFound->control(1029)), QColor(232, 6, 73));
        QCOMPARE(textColour(notFound->control(1030)), QColor(232, 6, 73));
        QCOMPARE(textColour(notFound->control(1025)), QColor(191, 191, 191));

        const auto power = plainPage(wizard, 141);
        QCOMPARE(textColour(power->control(1034)), QColor(255, 0, 0));
        QCOMPARE(textColour(power->control(1026)), QColor(115, 186, 0));

        // The ready page's title also holds the bold label font, yet shows the title font.
        const auto ready = plainPage(wizard, 146);
        QCOMPARE(tarvel::pixelSizeOf(ready->control(1036)->font()), 21);
        QCOMPARE(textColour(ready->control(1032)), QColor(232, 6, 72));
        QCOMPARE(tarvel::pixelSizeOf(ready->control(1067)->font()), 9);
    }

    void pageOneHasItsOwnLook() {
        WizardHarness wizard;
        tarvel::WizardFramePage& frame = wizard.showFrame();
        QCOMPARE(textColour(frame.control(1025)), QColor(115, 186, 0));
        for (const int id : {1025, 1031, 1032, 1063}) {
            QCOMPARE(tarvel::pixelSizeOf(frame.control(id)->font()), 14);
            QVERIFY(frame.control(id)->font().bold());
        }
        QCOMPARE(tarvel::pixelSizeOf(frame.control(1053)->font()), 21);
        QCOMPARE(frame.control(1002)->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(frame.control(1048)->palette().color(QPalette::Base), QColor(Qt::white));
        // System dialog colours elsewhere.
        QCOMPARE(frame.palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Window));
        QVERIFY(!frame.font().bold());
    }

    void buttonsStartAsTheirPageSays() {
        WizardHarness wizard;
        for (const ButtonStates& expected : kButtonStates) {
            const auto page = plainPage(wizard, expected.dialogId);
            QVERIFY2(page->exitButton(), qPrintable(QString::number(expected.dialogId)));
            QCOMPARE(page->aboutButton()->isEnabled(), expected.about);
            QCOMPARE(page->backButton()->isEnabled(), expected.back);
            QCOMPARE(page->nextButton()->isEnabled(), expected.next);
            QCOMPARE(page->exitButton()->isEnabled(), expected.exit);
            QCOMPARE(page->exitButton()->text(), QString("Exit"));
        }
    }

    void windowIsCaptionedAndSizedInDialogUnits() {
        WizardHarness wizard;
        for (const int id : {141, 147, 150}) {
            const auto page = plainPage(wizard, id);
            QCOMPARE(page->windowTitle(), QString("Tarvel Firmware Updater"));
            const int heightUnits = id == 141 ? 301 : id == 147 ? 306 : 300;
            QCOMPARE(page->size(), page->units().toPixels(QSize(400, heightUnits)));
            QVERIFY(!page->windowIcon().isNull());
            QVERIFY(!(page->windowFlags() & Qt::WindowMaximizeButtonHint));
            QVERIFY(!(page->windowFlags() & Qt::WindowMinimizeButtonHint));
        }
    }

    // The band shows the system's button face at each paint, the body keeps its own colour.
    void bottomBandTakesTheButtonFaceAtEachPaint_data() {
        QTest::addColumn<int>("dialogId");
        QTest::addColumn<int>("bandId");
        QTest::newRow("141") << 141 << 1078;
        QTest::newRow("151") << 151 << 1079;
    }
    void bottomBandTakesTheButtonFaceAtEachPaint() {
        QFETCH(int, dialogId);
        QFETCH(int, bandId);
        WizardHarness wizard;
        const auto page = plainPage(wizard, dialogId);
        const QPalette original = QApplication::palette();
        for (const QColor face : {QColor(30, 140, 90), QColor(200, 10, 220)}) {
            QPalette palette = original;
            palette.setColor(QPalette::Button, face);
            QApplication::setPalette(palette);
            const QImage image = page->grab().toImage();
            const QRect band = page->control(bandId)->geometry();
            QCOMPARE(QColor(image.pixel(band.left() + 3, band.bottom() - 3)), face);
            QCOMPARE(QColor(image.pixel(page->width() - 20, 20)), tarvel::kPageBackground);
        }
        QApplication::setPalette(original);
    }

    // The logo and the bullets have no colour of their own around their drawing: on page 1,
    // in the system's colours, as on the beige pages, the page shows through their corners
    // and the bullet's panel.
    void artworkShowsThePageColourAroundItsDrawing_data() {
        QTest::addColumn<int>("dialogId");
        QTest::addColumn<int>("bulletBitmap");
        QTest::newRow("page 1") << 138 << tarvel::kBulletCurrentBitmap;
        QTest::newRow("141") << 141 << tarvel::kBulletDoneBitmap;
        QTest::newRow("149") << 149 << tarvel::kBulletFailedBitmap;
    }
    void artworkShowsThePageColourAroundItsDrawing() {
        QFETCH(int, dialogId);
        QFETCH(int, bulletBitmap);
        const QPalette original = QApplication::palette();
        QPalette palette = original;
        for (const auto role : {QPalette::Window, QPalette::Button})
            palette.setColor(role, QColor(90, 160, 200));
        QApplication::setPalette(palette);
        WizardHarness wizard;
        const auto page = plainPage(wizard, dialogId);
        const QImage image = page->grab().toImage();
        const QColor pageColour = page->palette().color(QPalette::Window);
        auto picture = [&](int bitmap) -> QRect {
            for (auto* label : page->findChildren<QLabel*>())
                if (label->property("bitmap").toInt() == bitmap && !label->isHidden())
                    return label->geometry();
            return {};
        };
        const QRect logo = picture(tarvel::kLogoBitmap);
        const QRect bullet = picture(bulletBitmap);
        QVERIFY(!logo.isEmpty() && !bullet.isEmpty());
        const QPoint around[] = {logo.topLeft(),
                                 logo.bottomRight(),
                                 bullet.topLeft(),
                                 bullet.bottomRight(),
                                 {bullet.right() - 20, bullet.center().y()}};
        for (const QPoint& at : around) QCOMPARE(QColor(image.pixel(at)), pageColour);
        QApplication::setPalette(original);
    }

    // The fonts belong to the page's chrome, which goes with the page: leaving the page
    // releases them, and coming back builds one new set like the first. The class brush
    // made on the first visit serves the second.
    void enteringAPageTwiceOwnsOneSetOfFontsAndBrushes() {
        WizardHarness wizard;
        wizard.showFrame();
        wizard.post(138, tarvel::PageCommand::Next);
        QPointer<WizardPage> first = wizard.current();
        QVERIFY(first && first->chrome());
        const QFont title = first->chrome()->fonts().title;
        const QFont boldLabel = first->chrome()->fonts().boldLabel;
        const int brushes = tarvel::classBrushCount();
        wizard.post(141, tarvel::PageCommand::Back);
        QVERIFY(first.isNull());
        wizard.post(138, tarvel::PageCommand::Next);
        WizardPage* second = wizard.current();
        QCOMPARE(second->dialogId(), 141);
        QCOMPARE(second->chrome()->fonts().title, title);
        QCOMPARE(second->chrome()->fonts().boldLabel, boldLabel);
        QCOMPARE(second->control(1025)->font(), boldLabel);
        QCOMPARE(tarvel::classBrushCount(), brushes);
    }
};

QTEST_MAIN(ChromePagesTest)
#include "chrome_pages_test.moc"
