// The pages as a user meets them: what the discovery box shows from its first moment,
// what page 1 sends to the frame, and the keys of the incompatible-display page.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "link/clock.h"
#include "link/discovery.h"
#include "link/serial_port.h"
#include "link/update_session.h"
#include "pages/discovery_box.h"
#include "tests/gui/support/wizard_harness.h"
#include "wizard/page_command.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

using namespace tarvel;
using tarvel::test::PageSet;
using tarvel::test::WizardHarness;

namespace {

// No port exists: the search runs through every COM number without touching a device.
class NoPorts : public PortOpener {
  public:
    OpenResult open(const std::string&, Clock&) override {
        return {nullptr, OpenError::NotFound, "no such port"};
    }
};

struct BoxLook {
    bool seen = false;
    int minimum = -1;
    int maximum = -1;
    int value = -1;
    bool foundShown = true;
    QString title;
    QString text;
    int lastValue = -1;  // when the box has ended
};

// Runs the box for a session and looks at it on the first turn of its modal loop.
BoxLook firstLookAtBox(UpdateSession& session, int& result) {
    NoPorts opener;
    SystemClock clock(0.0001);
    CProcessbox box(session, opener, clock, nullptr);
    BoxLook look;
    QTimer::singleShot(0, [&look] {
        auto* shown = QApplication::activeModalWidget();
        if (!shown) return;
        auto* bar = shown->findChild<QProgressBar*>("c1044");
        auto* found = shown->findChild<QLabel*>("c1030");
        look.seen = bar != nullptr;
        if (bar) {
            look.minimum = bar->minimum();
            look.maximum = bar->maximum();
            look.value = bar->value();
        }
        look.foundShown = found && found->isVisible();
        look.title = shown->windowTitle();
        if (auto* text = shown->findChild<QLabel*>("c1029")) look.text = text->text();
    });
    result = box.run();
    if (auto* bar = box.findChild<QProgressBar*>("c1044")) look.lastValue = bar->value();
    return look;
}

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

}  // namespace

class PageAuditTest : public QObject {
    Q_OBJECT
  private slots:
    void discoveryBoxShowsItsRangeFromTheStart_data() {
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("lastValue");
        // Two steps for each of COM1 to COM128; one port that does not open: before it,
        // after the attempt and at the end.
        QTest::newRow("search over all ports") << 0 << 256 << 256;
        QTest::newRow("one port") << 5 << 6 << 3;
    }
    void discoveryBoxShowsItsRangeFromTheStart() {
        QFETCH(int, portIndex);
        QFETCH(int, range);
        QFETCH(int, lastValue);
        UpdateSession session;
        session.settings.portIndex = static_cast<std::uint8_t>(portIndex);
        int result = 0;
        const BoxLook look = firstLookAtBox(session, result);
        QVERIFY(look.seen);
        QCOMPARE(look.minimum, 0);
        QCOMPARE(look.maximum, range);
        QCOMPARE(look.value, 0);
        QVERIFY(!look.foundShown);
        QCOMPARE(look.title, QString());
        QCOMPARE(look.text, QString("Looking for Display..."));
        QCOMPARE(look.lastValue, lastValue);
        QCOMPARE(result, int{DiscoveryNotFound});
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
        auto* ports = page1.controlAs<QComboBox>(1048);
        QCOMPARE(ports->itemText(0), QString("COM0"));  // no refresh has run yet
        QTest::mouseClick(page1.controlAs<QCheckBox>(1011), Qt::LeftButton);
        const UpdateSession& s = harness.session;
        QCOMPARE(s.settings.ethernetVcom, 1);
        QCOMPARE(s.vcomMode, std::uint8_t{1});
        QCOMPARE(ports->itemText(0), QString("Please Select COM Port:"));
        QCOMPARE(ports->currentIndex(), 3);
        QCOMPARE(ports->currentText(), QString("COM3"));
        QVERIFY(!page1.nextButton()->isEnabled());
        QVERIFY(!page1.control(1035)->isVisible());
        QVERIFY(page1.control(1033)->isVisible());
        QCOMPARE(page1.controlText(1063),
                 QString("File not found or Firmware Hex file format error!"));
        for (const int id : {1040, 1036, 1049, 1038, 1050, 1039, 1013})
            QVERIFY(!page1.control(id)->isVisible());
    }

    // The key whose virtual-key code is that of A ignores the warning under any keyboard
    // layout: a Cyrillic layout reports it as another letter.
    void aKeyCountsByItsKeyCodeUnderAnyLayout_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page");
        QTest::newRow("plain") << int{Qt::NoModifier} << kReadyPageId;
        QTest::newRow("Shift") << int{Qt::ShiftModifier} << kReadyPageId;
        QTest::newRow("Alt") << int{Qt::AltModifier} << kIncompatiblePageId;
    }
    void aKeyCountsByItsKeyCodeUnderAnyLayout() {
        QFETCH(int, modifiers);
        QFETCH(int, page);
        WizardHarness harness(PageSet::Real);
        harness.showFrame();
        QVERIFY(harness.goTo(kIncompatiblePageId));
        WizardPage* incompatible = harness.current();
        constexpr int kCyrillicEf = 0x0424;  // the letter a Russian layout puts on that key
        constexpr quint32 kScanCode = 0x1E, kVirtualKey = 0x41;
        QKeyEvent press(QEvent::KeyPress, kCyrillicEf,
                        static_cast<Qt::KeyboardModifiers>(modifiers), kScanCode, kVirtualKey, 0,
                        QString::fromUtf8("\u0444"));
        QApplication::sendEvent(incompatible, &press);
        tarvel::test::settle();
        QCOMPARE(harness.current()->dialogId(), page);
    }
};

QTEST_MAIN(PageAuditTest)
#include "page_audit_test.moc"
