// The "Looking for Display..." box on real widgets: what it shows from its first moment to
// its end, over a search that finds no port.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "link/discovery.h"
#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/update_session.h"
#include "pages/discovery_box.h"

using namespace tarvel;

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

}  // namespace

class DiscoveryBoxTest : public QObject {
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

    // Without a caption the box still has an edge: a thin raised frame, light at the top
    // and left, dark at the bottom and right, around its grey face.
    void discoveryBoxHasTheRaisedFrameOfAPopup() {
        UpdateSession session;
        NoPorts opener;
        SystemClock clock;
        CProcessbox box(session, opener, clock, nullptr);
        const QImage look = box.grab().toImage();
        const QColor face = look.pixelColor(look.width() / 2, look.height() - 6);
        const QColor topLeft = look.pixelColor(0, 0);
        const QColor bottomRight = look.pixelColor(look.width() - 1, look.height() - 1);
        QCOMPARE(face, box.palette().color(QPalette::Window));
        QVERIFY(topLeft.lightness() > face.lightness());
        QVERIFY(bottomRight.lightness() < face.lightness());
        QCOMPARE(look.pixelColor(look.width() / 2, 0), topLeft);
        QCOMPARE(look.pixelColor(look.width() - 1, look.height() / 2), bottomRight);
    }
};

QTEST_MAIN(DiscoveryBoxTest)
#include "discovery_box_test.moc"
