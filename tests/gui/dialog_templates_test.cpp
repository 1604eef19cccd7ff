// The dialog templates and the one builder that turns them into widgets.
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <map>
#include <set>

#include "wizard/artwork.h"
#include "wizard/dialog_builder.h"
#include "wizard/dialog_fonts.h"
#include "wizard/dialog_template.h"
#include "wizard/dialog_window.h"
#include "wizard/page_transitions.h"
#include "wizard/template_text.h"

using tarvel::ControlKind;
using tarvel::DialogTemplate;
using tarvel::loadDialogTemplate;

namespace {

const int kAllDialogs[] = {138, 141, 142, 146, 147, 148, 149, 150, 151, 153, 152, 100};

QString textOf(const DialogTemplate& t, int id) {
    const tarvel::ControlTemplate* c = t.find(id);
    return c ? c->text : QStringLiteral("<missing %1>").arg(id);
}

}  // namespace

class DialogTemplatesTest : public QObject {
    Q_OBJECT
  private slots:
    void everyTemplateLoadsWithDistinctIds() {
        for (const int id : kAllDialogs) {
            const std::optional<DialogTemplate> t = loadDialogTemplate(id);
            QVERIFY2(t, qPrintable(QString::number(id)));
            QCOMPARE(t->id, id);
            std::set<int> ids;
            std::set<QString> names;
            for (const tarvel::ControlTemplate& c : t->controls) {
                QVERIFY(!c.objectName().isEmpty());
                QVERIFY2(names.insert(c.objectName()).second, qPrintable(c.objectName()));
                if (c.id != tarvel::kNoControlId) QVERIFY(ids.insert(c.id).second);
            }
        }
    }

    // The frame controls every page carries, at their places.
    void pagesCarryTheChromeControls_data() {
        QTest::addColumn<int>("dialogId");
        QTest::newRow("138") << 138;
        for (const int id : tarvel::kPageSlotIds) QTest::addRow("%d", id) << id;
    }
    void pagesCarryTheChromeControls() {
        QFETCH(int, dialogId);
        const DialogTemplate t = *loadDialogTemplate(dialogId);
        QCOMPARE(t.caption, QString("Tarvel Firmware Updater"));
        QCOMPARE(t.font.weight, dialogId == 138 || dialogId == 141 ? 400 : 700);
        QCOMPARE(t.find(156)->bitmap, 156);
        QCOMPARE(t.find(156)->rect.topLeft(), QPoint(13, 12));
        QCOMPARE(textOf(t, 1025), QString("Welcome"));
        QCOMPARE(textOf(t, 1029), QString("Updating Display"));
        QCOMPARE(textOf(t, 1030), QString("Results"));
        const bool joined = dialogId == 150 || dialogId == 151;
        QCOMPARE(textOf(t, 1026), joined ? QString("Connect Display to power")
                                         : QString("Connect Display\nto power"));
        QCOMPARE(textOf(t, 1028),
                 joined ? QString("Ready to update Display") : QString("Ready to update\nDisplay"));
        QVERIFY(t.find(dialogId == 151 ? 1079 : 1078));
        const int exitId = dialogId == 142 || dialogId == 146 ? 1047 : 1037;
        const QPoint exitAt = dialogId == 148 ? QPoint(326, 272) : QPoint(325, 270);
        QCOMPARE(textOf(t, exitId), QString("Exit"));
        QCOMPARE(t.find(exitId)->rect, QRect(exitAt, QSize(50, 14)));
        QCOMPARE(textOf(t, 1019), QString("About"));
        QCOMPARE(textOf(t, 1018), QString("<Back"));
        QCOMPARE(textOf(t, 3), QString("Next>"));
    }

    // Texts are the system's own, typographic apostrophes and trailing blanks included.
    void bodyTextsAreExact() {
        const DialogTemplate notFound = *loadDialogTemplate(153);
        QCOMPARE(textOf(notFound, 1032),
                 QString::fromUtf8("The wizard didn\u2019t find any connected updatable display."));
        QCOMPARE(textOf(*loadDialogTemplate(149), 1032),
                 QString::fromUtf8("The wizard didn\u2019t find any connected updatable display"));
        const DialogTemplate failed = *loadDialogTemplate(151);
        QVERIFY(textOf(failed, 1032).endsWith("complete the update. "));
        QCOMPARE(textOf(failed, 1034),
                 QString("Other steps you may need to take to solve this problem: "));
        QCOMPARE(textOf(failed, 1077),
                 QString("- Unplug the display's power cord and then plug it back in."));
        QVERIFY(failed.find(1078)->hidden);
        QCOMPARE(textOf(*loadDialogTemplate(146), 1067), QString("%s "));
        QCOMPARE(textOf(*loadDialogTemplate(146), 1033),
                 QString("The display will enter 'Update Mode',  erase the current code,  and "
                         "update code by clicking 'Next'. If you do not want to proceed,  please "
                         "click 'Exit'."));
        QCOMPARE(textOf(*loadDialogTemplate(150), 1075), QString("%s/"));
        QCOMPARE(textOf(*loadDialogTemplate(147), 1053), QString("Updating Display (%s) ..."));
        QCOMPARE(textOf(*loadDialogTemplate(100), 1065), QString("Software version Ver %d.%d.%d"));
        QCOMPARE(textOf(*loadDialogTemplate(152), 1029), QString("Looking for Display..."));
    }

    void listRowsComeWithTheTemplate() {
        tarvel::DialogWindow page(138, nullptr, Qt::Dialog);
        auto* years = page.controlAs<QComboBox>(1049);
        auto* weeks = page.controlAs<QComboBox>(1050);
        QCOMPARE(years->count(), 7);
        QCOMPARE(years->itemText(0), QString("2010"));
        QCOMPARE(years->itemText(6), QString("2016"));
        QCOMPARE(weeks->count(), 54);
        QCOMPARE(weeks->itemText(53), QString("54"));
        QCOMPARE(page.controlAs<QComboBox>(1048)->count(), 0);
        QVERIFY(page.controlAs<QPushButton>(3)->isDefault());
        QVERIFY(page.control(1063)->isHidden());
        QVERIFY(!page.control(1036)->isHidden());
    }

    // Dialog units follow the dialog font: x by a quarter of the horizontal base, y by an
    // eighth of Arial's height at the dialog's point size, 16 pixels at 10 point and 96 dpi.
    void controlsSitAtTheirDialogUnitRectangles() {
        tarvel::DialogWindow page(138, nullptr, Qt::Dialog);
        const QFontMetrics metrics(page.font());
        const int letters =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        QCOMPARE(page.units().baseX, (letters / 26 + 1) / 2);
        const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        QCOMPARE(page.units().baseY, qRound(16 * dpi / 96));
        const tarvel::DialogUnits units{8, 15};
        QCOMPARE(units.toPixels(QRect(140, 166, 238, 32)), QRect(280, 311, 476, 60));
        QCOMPARE(page.control(1063)->geometry(), page.units().toPixels(QRect(140, 166, 238, 32)));
        QCOMPARE(page.control(1063)->objectName(), QString("c1063"));
        QCOMPARE(page.control(1031)->accessibleName(), QString("Select Firmware File (*.hex):"));
        // Pictures take the size of their bitmap.
        QCOMPARE(page.control(156)->size(), QSize(180, 62));
        QCOMPARE(page.findChild<QLabel*>("bullet1")->size(), QSize(168, 50));
    }

    // At the design resolution one dialog unit is two pixels both ways, so the pages are
    // 800 x 600 pixels and every picture, drawn for that, lies within its box: the bullets
    // fill their 84 x 25 units and do not touch each other.
    void pagesMeasureTwoPixelsPerUnitAt96Dpi() {
        if (QGuiApplication::primaryScreen()->logicalDotsPerInchY() != 96)
            QSKIP("the screen is not at 96 dpi");
        const std::map<int, QSize> sizes{{138, {800, 600}}, {141, {800, 602}}, {142, {800, 602}},
                                         {146, {800, 600}}, {147, {800, 612}}, {148, {800, 600}},
                                         {149, {800, 600}}, {150, {800, 600}}, {151, {800, 600}},
                                         {153, {800, 600}}};
        for (const auto& [id, size] : sizes) {
            tarvel::DialogWindow page(id, nullptr, Qt::Dialog);
            QCOMPARE(page.size(), size);
            const auto dialog = tarvel::loadDialogTemplate(id);
            QVERIFY(dialog);
            for (const tarvel::ControlTemplate& c : dialog->controls) {
                if (c.kind != tarvel::ControlKind::Picture) continue;
                const QWidget* picture = page.findChild<QWidget*>(c.objectName());
                QVERIFY(picture);
                QVERIFY2(page.units().toPixels(QRect(c.rect)).contains(picture->geometry()),
                         qPrintable(QString("%1 on %2").arg(c.objectName()).arg(id)));
            }
        }
    }

    // Artwork is drawn at its own size in device-independent pixels, sharp at any ratio:
    // the ratios rendered when built, and one between them (scaled from the next larger).
    void artworkRendersAtItsSizeTimesThePixelRatio() {
        for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
            const QPixmap bullet = tarvel::renderArtwork(tarvel::kBulletDoneBitmap, ratio);
            QCOMPARE(bullet.deviceIndependentSize().toSize(), QSize(168, 50));
            QCOMPARE(bullet.size(), QSize(168, 50) * ratio);
        }
        QVERIFY(tarvel::renderArtwork(4242, 1.0).isNull());
        const QList<QSize> iconSizes = tarvel::applicationIcon().availableSizes();
        for (const int side : {16, 32, 48, 256}) QVERIFY(iconSizes.contains(QSize(side, side)));
    }

    void fontsAreArialSizedByTheirCell() {
        const QString family = QFontInfo(tarvel::arialFont()).family();
        QVERIFY2(family == "Arial" || family == "Liberation Sans", qPrintable(family));
        QCOMPARE(tarvel::pixelSizeOf(tarvel::dialogFont({})), 13);
        for (const int cell : {10, 16, 24}) {
            const QFontMetrics metrics(tarvel::cellHeightFont(cell, true));
            QVERIFY2(qAbs(metrics.height() - cell) <= 1, qPrintable(QString::number(cell)));
        }
    }

    void templateTextsAreFilledAsText_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("filled");
        QTest::newRow("version") << "Ver %d.%d.%d" << QStringList{"1", "0", "2"} << "Ver 1.0.2";
        QTest::newRow("argument kept literal")
            << "Display (%s)" << QStringList{"A%sB%d{}"} << "Display (A%sB%d{})";
        QTest::newRow("trailing blank")
            << "%s " << QStringList{"XY-100 on COM3 port"} << "XY-100 on COM3 port ";
        QTest::newRow("per-cent sign") << "100%% %s" << QStringList{"done"} << "100% done";
        QTest::newRow("missing argument") << "(%s) (%s)" << QStringList{"a"} << "(a) ()";
        QTest::newRow("no placeholder")
            << "Display update successful" << QStringList{"x"} << "Display update successful";
        QTest::newRow("lone per-cent at end") << "50%" << QStringList{} << "50%";
    }
    void templateTextsAreFilledAsText() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, arguments);
        QFETCH(QString, filled);
        QCOMPARE(tarvel::fillTemplate(pattern, arguments), filled);
    }

    void malformedTemplatesAreRefused_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("{ nope");
        QTest::newRow("no size") << QByteArray(R"({"id": 1, "controls": []})");
        QTest::newRow("unknown kind") << QByteArray(
            R"({"id": 1, "size": [10, 10], "controls": [{"kind": "x", "rect": [0,0,1,1]}]})");
        QTest::newRow("short rect") << QByteArray(
            R"({"id": 1, "size": [10, 10], "controls": [{"kind": "static", "rect": [0,0]}]})");
    }
    void malformedTemplatesAreRefused() {
        QFETCH(QByteArray, json);
        QVERIFY(!tarvel::parseDialogTemplate(json));
    }

    void missingTemplateGivesAnUnbuiltDialog() {
        tarvel::DialogWindow dialog(4242, nullptr, Qt::Dialog);
        QVERIFY(!dialog.isBuilt());
        QVERIFY(!dialog.control(3));
        dialog.setControlText(3, "ignored");
        QCOMPARE(dialog.controlText(3), QString());
    }
};

QTEST_MAIN(DialogTemplatesTest)
#include "dialog_templates_test.moc"
