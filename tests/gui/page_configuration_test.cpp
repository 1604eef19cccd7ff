// Page 1 on real widgets: the image load and its presentation, the port list and the
// Ethernet VCOM rule, the EDID fields, the file chooser, and what it asks of the frame.
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <vector>

#include "image/image_kind.h"
#include "image/load_image.h"
#include "pages/image_file_chooser.h"
#include "pages/page_configuration.h"
#include "tests/gui/support/wine.h"
#include "tests/gui/support/wizard_harness.h"
#include "tests/support/image_fixtures.h"
#include "wizard/chrome_table.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

using namespace tarvel;
using tarvel::test::PageSet;
using tarvel::test::WizardHarness;

namespace {

const std::string kSamples = TARVEL_SOURCE_DIR "/resources/samples/";
const QString kLoadFailed = "File not found or Firmware Hex file format error!";

struct Page1Fixture {
    explicit Page1Fixture(const std::string& sample = {}, std::uint8_t portIndex = 0,
                          int ethernetVcom = 0) {
        if (!sample.empty()) {
            harness.session.settings.imageFolder = kSamples;
            harness.session.settings.imageFileName = sample;
        }
        harness.session.settings.portIndex = portIndex;
        harness.session.settings.ethernetVcom = ethernetVcom;
        page = static_cast<CPAGE1*>(&harness.showFrame());
    }
    QWidget* control(int id) const { return page->control(id); }
    QComboBox* list(int id) const { return page->controlAs<QComboBox>(id); }
    bool shown(int id) const { return control(id) && control(id)->isVisible(); }
    bool edidFieldsShown() const {
        for (int id : CPAGE1::kEdidFields)
            if (!shown(id)) return false;
        return true;
    }
    bool edidFieldsHidden() const {
        for (int id : CPAGE1::kEdidFields)
            if (shown(id)) return false;
        return true;
    }
    // Picks a row the way a user does with the keyboard: from the row above, Down.
    void pickRow(int listId, int row) {
        QComboBox* box = list(listId);
        box->setCurrentIndex(row - 1);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Down);
    }

    WizardHarness harness{PageSet::Real};
    CPAGE1* page = nullptr;
};

// Records the page commands posted to the frame, as (source page, command).
class CommandLog : public QObject {
  public:
    explicit CommandLog(QObject& frame) { frame.installEventFilter(this); }
    std::vector<std::pair<int, PageCommand>> commands;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == PageCommandEvent::kType) {
            const auto* c = static_cast<PageCommandEvent*>(event);
            commands.emplace_back(c->sourceDialogId(), c->command());
        }
        return false;
    }
};

// Under Wine the file chooser's modal run does not come back (seen with the offscreen and
// the Windows platform alike): the cases that answer it are left to Linux and Windows.
#define SKIP_CHOOSER_UNDER_WINE()                                             \
    do {                                                                      \
        if (tarvel::test::runningUnderWine())                                 \
            QSKIP("Under Wine the file chooser's modal run does not return"); \
    } while (false)

}  // namespace

class PageConfigurationTest : public QObject {
    Q_OBJECT
  private slots:
    void firstRunShowsTheLoadErrorAndLeavesRowZeroAlone() {
        Page1Fixture f;
        QVERIFY(f.shown(CPAGE1::kWillUpdateLine));
        QVERIFY(f.shown(CPAGE1::kDescription));
        QCOMPARE(f.page->controlText(CPAGE1::kDescription), kLoadFailed);
        QVERIFY(!f.page->nextButton()->isEnabled());
        QVERIFY(!f.shown(CPAGE1::kHint));
        QVERIFY(f.edidFieldsHidden());
        QCOMPARE(f.list(CPAGE1::kPortList)->count(), 128);
        QCOMPARE(f.list(CPAGE1::kPortList)->itemText(0), QString("COM0"));
        QCOMPARE(f.list(CPAGE1::kPortList)->itemText(127), QString("COM127"));
        QCOMPARE(f.harness.session.image.kind, std::uint8_t{MainFirmwareA});
        QCOMPARE(f.harness.session.portName, std::string("COM4"));
        QCOMPARE(f.harness.session.identityState, IdentityPlaceholder);
    }

    void portStateAtStart_data() {
        QTest::addColumn<int>("vcom");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<QString>("rowZero");
        QTest::addColumn<bool>("nextEnabled");
        QTest::addColumn<int>("selectedRow");
        QTest::newRow("serial, automatic search") << 0 << 0 << "AUTO" << true << 0;
        QTest::newRow("serial, COM3") << 0 << 3 << "AUTO" << true << 3;
        QTest::newRow("VCOM, no port chosen") << 1 << 0 << "Please Select COM Port:" << false << 0;
        QTest::newRow("VCOM, COM3") << 1 << 3 << "Please Select COM Port:" << true << 3;
        QTest::newRow("VCOM, stored row out of range")
            << 1 << 200 << "Please Select COM Port:" << true << -1;
    }
    void portStateAtStart() {
        QFETCH(int, vcom);
        QFETCH(int, portIndex);
        QFETCH(QString, rowZero);
        QFETCH(bool, nextEnabled);
        QFETCH(int, selectedRow);
        Page1Fixture f("TVL5500_V105.hex", static_cast<std::uint8_t>(portIndex), vcom);
        QCOMPARE(f.list(CPAGE1::kPortList)->itemText(0), rowZero);
        QCOMPARE(f.list(CPAGE1::kPortList)->currentIndex(), selectedRow);
        QCOMPARE(f.page->nextButton()->isEnabled(), nextEnabled);
        QCOMPARE(f.shown(CPAGE1::kHint), nextEnabled);
        QCOMPARE(f.harness.session.vcomMode, vcom != 0);
    }

    void vcomNeedsAnExplicitPort() {
        Page1Fixture f("TVL5500_V105.hex");
        QTest::mouseClick(f.page->controlAs<QCheckBox>(CPAGE1::kVcomBox), Qt::LeftButton);
        QCOMPARE(f.harness.session.settings.ethernetVcom, 1);
        QCOMPARE(f.list(CPAGE1::kPortList)->itemText(0), QString("Please Select COM Port:"));
        QVERIFY(!f.page->nextButton()->isEnabled());
        QVERIFY(!f.shown(CPAGE1::kHint));

        f.pickRow(CPAGE1::kPortList, 3);
        QCOMPARE(f.harness.session.settings.portIndex, std::uint8_t{3});
        QVERIFY(f.page->nextButton()->isEnabled());
        QVERIFY(f.shown(CPAGE1::kHint));
        QCOMPARE(f.page->controlText(CPAGE1::kHint), QString("Click Next to continue."));

        QTest::mouseClick(f.page->controlAs<QCheckBox>(CPAGE1::kVcomBox), Qt::LeftButton);
        QCOMPARE(f.harness.session.vcomMode, false);
        QCOMPARE(f.list(CPAGE1::kPortList)->itemText(0), QString("AUTO"));
    }

    // The box acts on every change of its state, not only a click: the keyboard, a screen
    // reader's toggle action or a program changing it count alike.
    void vcomFollowsEveryChangeOfTheBox_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("accessibility toggle") << "accessible";
        QTest::newRow("program") << "program";
        QTest::newRow("space bar") << "keyboard";
    }
    void vcomFollowsEveryChangeOfTheBox() {
        QFETCH(QString, how);
        Page1Fixture f("TVL5500_V105.hex");
        auto* box = f.page->controlAs<QCheckBox>(CPAGE1::kVcomBox);
        auto toggle = [&] {
            if (how == "accessible") {
                QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(box);
                QVERIFY(a11y && a11y->actionInterface());
                a11y->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            } else if (how == "program") {
                box->setChecked(!box->isChecked());
            } else {
                box->setFocus();
                QTest::keyClick(box, Qt::Key_Space);
            }
        };
        toggle();
        QVERIFY(box->isChecked());
        QCOMPARE(f.harness.session.settings.ethernetVcom, 1);
        QCOMPARE(f.harness.session.vcomMode, true);
        QCOMPARE(f.list(CPAGE1::kPortList)->itemText(0), QString("Please Select COM Port:"));
        QVERIFY(!f.page->nextButton()->isEnabled());
        QVERIFY(!f.shown(CPAGE1::kHint));
        toggle();
        QVERIFY(!box->isChecked());
        QCOMPARE(f.harness.session.settings.ethernetVcom, 0);
        QCOMPARE(f.list(CPAGE1::kPortList)->itemText(0), QString("AUTO"));
        QVERIFY(f.page->nextButton()->isEnabled());
        QVERIFY(f.shown(CPAGE1::kHint));
    }

    void portChoiceDoesNotLetAFailedImageGoOn() {
        Page1Fixture f;  // the load failed
        f.pickRow(CPAGE1::kPortList, 3);
        QTest::mouseClick(f.page->controlAs<QCheckBox>(CPAGE1::kVcomBox), Qt::LeftButton);
        QVERIFY(!f.page->nextButton()->isEnabled());
        QVERIFY(!f.shown(CPAGE1::kHint));
        QCOMPARE(f.page->controlText(CPAGE1::kDescription), kLoadFailed);

        f.page->chooseImageFile(QString::fromStdString(kSamples + "TQR_V012.hex"));
        QVERIFY(f.page->nextButton()->isEnabled());
        QVERIFY(f.shown(CPAGE1::kHint));
    }

    void edidDumpShowsItsFieldsAndFirmwareHidesThem() {
        Page1Fixture f("TVL5500_VGA.ddc");
        QVERIFY(f.edidFieldsShown());
        QVERIFY(!f.shown(CPAGE1::kHint));
        QVERIFY(f.page->nextButton()->isEnabled());
        QCOMPARE(f.page->controlAs<QLineEdit>(CPAGE1::kSerialText)->text(),
                 QString("TVL5500A00001"));
        QVERIFY(f.page->controlText(CPAGE1::kDescription)
                    .startsWith("- Model Name: TVL-5500 (VGA EDID)\n"));

        f.page->chooseImageFile(QString::fromStdString(kSamples + "TVL5500_V105.hex"));
        QVERIFY(f.edidFieldsHidden());
        QVERIFY(f.shown(CPAGE1::kHint));
        QVERIFY(f.page->controlText(CPAGE1::kDescription).startsWith("- Model Name: TVL-5500\n"));
    }

    // Serial bytes above 0x7F are one character each in the SN box, and Next gives back the
    // very bytes of the file; characters that have no single byte are not taken.
    void serialBytesAboveAsciiComeBackAsThey() {
        tarvel::test::TempDir dir;
        const std::string serial = "SN\xE9\xFC\xA0\xFF-1";
        dir.write("high.ddc", tarvel::test::edidDump(false, "TVL-5500", serial));
        WizardHarness harness{PageSet::Real};
        harness.session.settings.imageFolder = dir.folder();
        harness.session.settings.imageFileName = "high.ddc";
        auto& page = static_cast<CPAGE1&>(harness.showFrame());
        auto* box = page.controlAs<QLineEdit>(CPAGE1::kSerialText);
        QCOMPARE(box->text(), QString("SN\u00E9\u00FC\u00A0\u00FF-1\n    "));
        box->setFocus();
        box->setCursorPosition(7);
        for (const QString& typed : {QString("\u20AC"), QString("\u0416")}) {  // no single byte
            QKeyEvent key(QEvent::KeyPress, typed.at(0).unicode(), Qt::NoModifier, typed);
            QApplication::sendEvent(box, &key);
        }
        QCOMPARE(box->text().size(), 13);
        QTest::mouseClick(page.nextButton(), Qt::LeftButton);
        tarvel::test::settle();
        QCOMPARE(harness.session.edidSerialText, serial + "\n    ");
    }

    void descriptionIsTheLoadersText_data() {
        QTest::addColumn<QString>("sample");
        QTest::newRow("main firmware") << "TVL5500_V105.hex";
        QTest::newRow("sub-micro") << "TQR_V012.hex";
        QTest::newRow("EDID") << "TVL5500_VGA.ddc";
    }
    void descriptionIsTheLoadersText() {
        QFETCH(QString, sample);
        Page1Fixture f(sample.toStdString());
        FirmwareImage image;
        const LoadOutcome outcome = loadImage(kSamples, sample.toStdString(), image);
        QVERIFY(outcome.ok);
        QCOMPARE(f.page->controlText(CPAGE1::kDescription),
                 QString::fromStdString(outcome.description));
    }

    void yearAndWeekRowsSetTheEdidDate() {
        WizardHarness harness(PageSet::Real);
        harness.session.edidYearIndex = 16;  // 2026: beyond the list's rows
        harness.session.edidWeek = 49;
        harness.session.settings.imageFolder = kSamples;
        harness.session.settings.imageFileName = "TVL5500_VGA.ddc";
        auto& page = static_cast<CPAGE1&>(harness.showFrame());
        auto* years = page.controlAs<QComboBox>(CPAGE1::kYearList);
        auto* weeks = page.controlAs<QComboBox>(CPAGE1::kWeekList);
        QCOMPARE(years->currentIndex(), -1);
        QCOMPARE(harness.session.edidYearIndex, std::uint8_t{16});
        QCOMPARE(weeks->currentText(), QString("49"));

        years->setCurrentIndex(2);
        years->setFocus();
        QTest::keyClick(years, Qt::Key_Down);
        QCOMPARE(years->currentText(), QString("2013"));
        QCOMPARE(harness.session.edidYearIndex, std::uint8_t{3});

        weeks->setCurrentIndex(1);
        weeks->setFocus();
        QTest::keyClick(weeks, Qt::Key_Up);
        QCOMPARE(weeks->currentText(), QString("1"));
        QCOMPARE(harness.session.edidWeek, std::uint8_t{1});
    }

    // Text typed into a list's edit field is no choice: neither Enter, which presses Next
    // as on every page, nor leaving the field sets the port, year or week.
    void typedTextChoosesNoRow_data() {
        QTest::addColumn<int>("listId");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("leaveWith");
        QTest::newRow("port, Enter") << CPAGE1::kPortList << "COM7" << int(Qt::Key_Return);
        QTest::newRow("port, keypad Enter") << CPAGE1::kPortList << "COM7" << int(Qt::Key_Enter);
        QTest::newRow("port, Tab") << CPAGE1::kPortList << "COM7" << int(Qt::Key_Tab);
        QTest::newRow("year, Enter") << CPAGE1::kYearList << "2013" << int(Qt::Key_Return);
        QTest::newRow("year, Tab") << CPAGE1::kYearList << "2013" << int(Qt::Key_Tab);
        QTest::newRow("week, Enter") << CPAGE1::kWeekList << "7" << int(Qt::Key_Return);
    }
    void typedTextChoosesNoRow() {
        QFETCH(int, listId);
        QFETCH(QString, typed);
        QFETCH(int, leaveWith);
        WizardHarness harness(PageSet::Real);
        harness.session.settings.imageFolder = kSamples;
        harness.session.settings.imageFileName = "TVL5500_VGA.ddc";
        harness.session.settings.portIndex = 0;
        harness.session.edidYearIndex = 17;  // beyond the list's rows: no row selected
        harness.session.edidWeek = 30;
        auto& page = static_cast<CPAGE1&>(harness.showFrame());
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto* list = page.controlAs<QComboBox>(listId);
        const int rowBefore = list->currentIndex();
        list->setFocus();
        list->lineEdit()->selectAll();
        QTest::keyClicks(list, typed);
        QCOMPARE(list->currentText(), typed);
        QTest::keyClick(list, Qt::Key(leaveWith));
        tarvel::test::settle();

        const UpdateSession& s = harness.session;
        QCOMPARE(s.settings.portIndex, std::uint8_t{0});
        QCOMPARE(s.edidYearIndex, std::uint8_t{17});
        QCOMPARE(s.edidWeek, std::uint8_t{30});
        QCOMPARE(list->currentIndex(), rowBefore);
        QCOMPARE(list->currentText(), list->itemText(rowBefore));
        QCOMPARE(harness.current()->dialogId(),
                 leaveWith == Qt::Key_Tab ? kConfigurationPageId : kPowerPageId);
    }

    // The list's own ways of choosing still choose: a click on a row of the dropped list,
    // and the keyboard inside it.
    void rowsChosenFromTheDroppedList() {
        Page1Fixture f("TVL5500_V105.hex");
        f.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.page));
        QComboBox* ports = f.list(CPAGE1::kPortList);
        ports->showPopup();
        QAbstractItemView* view = ports->view();
        QTRY_VERIFY(view->isVisible());
        const QModelIndex row7 = view->model()->index(7, 0);
        view->scrollTo(row7);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row7).center());
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(f.harness.session.settings.portIndex, std::uint8_t{7});

        ports->showPopup();
        QTRY_VERIFY(view->isVisible());
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(f.harness.session.settings.portIndex, std::uint8_t{8});
        QCOMPARE(ports->currentText(), QString("COM8"));
        QCOMPARE(f.harness.current()->dialogId(), kConfigurationPageId);
    }

    void nextTakesTheSerialTextAlsoForFirmware() {
        Page1Fixture f("TVL5500_V105.hex");
        auto* serial = f.page->controlAs<QLineEdit>(CPAGE1::kSerialText);
        QVERIFY(!serial->isVisible());
        serial->setText("HIDDEN-SN");
        QTest::mouseClick(f.page->nextButton(), Qt::LeftButton);
        tarvel::test::settle();
        QCOMPARE(f.harness.session.edidSerialText, std::string("HIDDEN-SN"));
        QCOMPARE(f.harness.current()->dialogId(), kPowerPageId);
    }

    void chosenFileSplitsIntoFolderAndName() {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/a.hex.old/";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QString::fromStdString(kSamples + "TQR_V012.hex"), folder + "a.hex"));
        Page1Fixture f;
        f.page->chooseImageFile(folder + "a.hex");
        // Kept and shown with the system's separators (backslashes on Windows).
        const QString shownFolder = QDir::toNativeSeparators(folder);
        QCOMPARE(f.harness.session.settings.imageFileName, std::string("a.hex"));
        QCOMPARE(QString::fromStdString(f.harness.session.settings.imageFolder), shownFolder);
        QCOMPARE(f.page->controlAs<QLineEdit>(CPAGE1::kFilePath)->text(), shownFolder + "a.hex");
        QCOMPARE(f.harness.session.image.kind, std::uint8_t{SubMicroTqr});
        QVERIFY(f.page->nextButton()->isEnabled());
    }

    void browseOffersTheImageFiltersAndLoadsTheChoice() {
        SKIP_CHOOSER_UNDER_WINE();
        Page1Fixture f;
        QStringList filters;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            filters = chooser->nameFilters();
            mode = chooser->fileMode();
            chooser->selectFile(QString::fromStdString(kSamples + "TVL5500_V105.hex"));
            static_cast<QDialog*>(chooser)->accept();
        });
        QTest::mouseClick(f.page->controlAs<QPushButton>(CPAGE1::kBrowseButton), Qt::LeftButton);
        QCOMPARE(filters, ImageFileChooser::filters());
        QCOMPARE(filters,
                 (QStringList{"Hex Files (*.hex)", "Ddc Files (*.ddc)", "All Files (*.*)"}));
        QCOMPARE(mode, QFileDialog::ExistingFile);
        QCOMPARE(f.harness.session.settings.imageFileName, std::string("TVL5500_V105.hex"));
        QVERIFY(f.page->nextButton()->isEnabled());
    }

    // "All Files (*.*)" lists names without a dot too. A typed name is the file of that
    // name when it exists; else ".hex" is added to a name without an extension.
    void chooserTakesTypedNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("exists without extension") << "noext"
                                                  << "noext";
        QTest::newRow("found with .hex added") << "main_a"
                                               << "main_a.hex";
        QTest::newRow("with its extension") << "noext.hex"
                                            << "noext.hex";
    }
    void chooserTakesTypedNames() {
        SKIP_CHOOSER_UNDER_WINE();
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        const QString sample = QString::fromStdString(kSamples + "TQR_V012.hex");
        for (const char* name : {"noext", "noext.hex", "main_a.hex"})
            QVERIFY(QFile::copy(sample, dir.filePath(name)));
        Page1Fixture f("TVL5500_V105.hex");
        f.harness.session.settings.imageFolder = dir.path().toStdString() + "/";
        QStringList listed;
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            chooser->selectNameFilter("All Files (*.*)");
            auto* view = chooser->findChild<QAbstractItemView*>("listView");
            QVERIFY(view);
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 3);
            for (int row = 0; row < 3; ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
            auto* name = chooser->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(f.page->controlAs<QPushButton>(CPAGE1::kBrowseButton), Qt::LeftButton);
        listed.sort();
        QCOMPARE(listed, (QStringList{"main_a.hex", "noext", "noext.hex"}));
        QCOMPARE(QString::fromStdString(f.harness.session.settings.imageFileName), chosen);
        QCOMPARE(f.harness.session.image.kind, std::uint8_t{SubMicroTqr});
    }

    void cancelledChooserChangesNothing() {
        SKIP_CHOOSER_UNDER_WINE();
        Page1Fixture f("TQR_V012.hex");
        QTimer::singleShot(0, [] {
            if (auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
                chooser->reject();
        });
        QTest::mouseClick(f.page->controlAs<QPushButton>(CPAGE1::kBrowseButton), Qt::LeftButton);
        QCOMPARE(f.harness.session.settings.imageFileName, std::string("TQR_V012.hex"));
        QCOMPARE(f.harness.session.image.kind, std::uint8_t{SubMicroTqr});
    }

    void portRowsTellTheirDevice() {
#ifdef Q_OS_WIN
        QSKIP("On Windows a COM number is the device's own name: no row tells another");
#endif
        WizardHarness harness(PageSet::Real);
        harness.config.portMap[5] = "/tmp/simulated-display";
        harness.session.settings.portIndex = 5;
        auto& page = static_cast<CPAGE1&>(harness.showFrame());
        auto* ports = page.controlAs<QComboBox>(CPAGE1::kPortList);
        QCOMPARE(ports->itemData(5, Qt::ToolTipRole).toString(), QString("/tmp/simulated-display"));
        QCOMPARE(ports->itemData(1, Qt::ToolTipRole).toString(), QString("/dev/ttyS0"));
        QCOMPARE(ports->itemData(100, Qt::ToolTipRole).toString(), QString("no device"));
        auto* device = page.findChild<QLabel*>("portDevice");
        QVERIFY(device);
        QCOMPARE(device->text(), QString("Device: /tmp/simulated-display"));
        QCOMPARE(ports->currentIndex(), 5);  // the row still is the port number
        // The line lies inside the "Configurations" box, which keeps its place and width;
        // the port list stays where it is.
        auto* group = page.findChild<QGroupBox*>();
        QVERIFY(group);
        const QRect box = page.units().toPixels(QRect(123, 66, 268, 80));
        QCOMPARE(group->pos(), box.topLeft());
        QCOMPARE(group->width(), box.width());
        QVERIFY(group->height() >= box.height());
        const QRect inside = group->contentsRect().translated(group->pos());
        QVERIFY2(inside.contains(device->geometry()),
                 qPrintable(QString("device line bottom %1, box inside bottom %2")
                                .arg(device->geometry().bottom())
                                .arg(inside.bottom())));
        QCOMPARE(ports->pos(), page.units().toPixels(QPoint(132, 124)));
        // As far below the list as the port label is below the file field.
        const int rowGap = page.control(CPAGE1::kPortLabel)->y() -
                           page.control(CPAGE1::kFilePath)->geometry().bottom();
        QVERIFY(rowGap > 2);
        QCOMPARE(device->y() - ports->geometry().bottom(), rowGap);
    }

    void tabFollowsTheLayoutAndEnterPressesNext() {
        Page1Fixture f("TVL5500_V105.hex");
        f.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.page));
        f.control(CPAGE1::kFilePath)->setFocus();
        QStringList order;
        for (int i = 0; i < 7; ++i) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            order << focused->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        // The EDID fields are hidden and <Back is disabled: neither takes the focus.
        QCOMPARE(order, (QStringList{"c1002", "c4", "c1048", "c1011", "c1019", "c3", "c1037"}));
        f.control(CPAGE1::kFilePath)->setFocus();
        QTest::keyClick(f.control(CPAGE1::kFilePath), Qt::Key_Return);
        tarvel::test::settle();
        QCOMPARE(f.harness.current()->dialogId(), kPowerPageId);
    }

    void fieldsAreNamedForAssistiveTools() {
        Page1Fixture f("TVL5500_VGA.ddc");
        const std::pair<int, QString> names[] = {
            {CPAGE1::kFilePath, "Select Firmware File (*.hex)"},
            {CPAGE1::kPortList, "Select Com Port"},
            {CPAGE1::kYearList, "Year"},
            {CPAGE1::kWeekList, "Week"},
            {CPAGE1::kSerialText, "SN"},
            {kNextButtonId, "Next>"},
            {CPAGE1::kVcomBox, "Ethernet VCOM"}};
        for (const auto& [id, name] : names) QCOMPARE(f.control(id)->accessibleName(), name);
    }

    // Page 1 asks the frame only for Next: its <Back does nothing, even if it were enabled.
    void pageOneBackPostsNothing() {
        WizardHarness harness(PageSet::Real);
        WizardFramePage& page1 = harness.showFrame();
        CommandLog log(page1);
        QPushButton* back = page1.backButton();
        QVERIFY(back && !back->isEnabled());
        back->setEnabled(true);
        QTest::mouseClick(back, Qt::LeftButton);
        tarvel::test::settle();
        QVERIFY(log.commands.empty());
        QCOMPARE(harness.current(), &page1);
    }

    // After a failed load a port or VCOM choice still does everything else it does: only
    // Next (and with it the hint) stays off.
    void portChoiceAfterAFailedLoadStillFollowsVcom() {
        WizardHarness harness(PageSet::Real);
        harness.session.settings.imageFolder = "/nonexistent/";
        harness.session.settings.imageFileName = "missing.hex";
        harness.session.settings.portIndex = 3;
        WizardFramePage& page1 = harness.showFrame();
        auto* ports = page1.controlAs<QComboBox>(CPAGE1::kPortList);
        QCOMPARE(ports->itemText(0), QString("COM0"));  // no refresh has run yet
        QTest::mouseClick(page1.controlAs<QCheckBox>(CPAGE1::kVcomBox), Qt::LeftButton);
        const UpdateSession& s = harness.session;
        QCOMPARE(s.settings.ethernetVcom, 1);
        QCOMPARE(s.vcomMode, true);
        QCOMPARE(ports->itemText(0), QString("Please Select COM Port:"));
        QCOMPARE(ports->currentIndex(), 3);
        QCOMPARE(ports->currentText(), QString("COM3"));
        QVERIFY(!page1.nextButton()->isEnabled());
        QVERIFY(!page1.control(CPAGE1::kHint)->isVisible());
        QVERIFY(page1.control(CPAGE1::kWillUpdateLine)->isVisible());
        QCOMPARE(page1.controlText(CPAGE1::kDescription),
                 QString("File not found or Firmware Hex file format error!"));
        for (const int id : CPAGE1::kEdidFields) QVERIFY(!page1.control(id)->isVisible());
    }
};

QTEST_MAIN(PageConfigurationTest)
#include "page_configuration_test.moc"
