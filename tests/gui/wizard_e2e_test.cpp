// The whole wizard against the simulated display on a pseudo-terminal, driven through its
// widgets: every protocol pause and timeout is compressed by the same factor in the
// wizard (TARVEL_TIME_SCALE) and in the simulator (--time-scale).
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "link/power_on.h"
#include "pages/page_configuration.h"
#include "pages/page_ready.h"
#include "tests/gui/support/wizard_harness.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/wake_latency.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

using namespace tarvel;
using tarvel::test::settle;
using tarvel::test::WizardOnPage1;

namespace {

constexpr double kTimeScale = 0.05;
constexpr int kComPort = 5;
constexpr int kUpdateTimeoutMs = 60000;
const QString kSamples = TARVEL_SOURCE_DIR "/resources/samples/";
const QString kSimulator = TARVEL_BINARY_DIR "/sim/tarvel-display-sim";
const QByteArray kPowSet1 = QByteArray::fromHex("070102504F570108");
const QByteArray kPon = QByteArray::fromHex("070101504F4E08");

// One entry of the simulator's transcript: what crossed the line, when.
struct LineEntry {
    double timeMs = 0;
    bool fromHost = false;
    QByteArray bytes;
    QString frame;
};

// The real tarvel-display-sim, on a pseudo-terminal of its own.
class Simulator {
  public:
    explicit Simulator(QStringList arguments, const QJsonObject& scenario = {}) {
        if (!scenario.isEmpty()) {
            QFile file(dir_.filePath("scenario.json"));
            file.open(QIODevice::WriteOnly);
            file.write(QJsonDocument(scenario).toJson());
            arguments << "--scenario" << file.fileName();
        }
        arguments << "--time-scale" << QString::number(kTimeScale) << "--flash-dump" << dumpPath()
                  << "--transcript" << dir_.filePath("transcript.jsonl");
        process_.start(kSimulator, arguments);
        // Its first line names the port to open.
        while (process_.waitForReadyRead(5000) && !process_.canReadLine()) {
        }
        portPath_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~Simulator() { stop(); }

    const QString& portPath() const { return portPath_; }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString dumpPath() const { return dir_.filePath("flash.bin"); }
    QByteArray flash() const { return readAll(dumpPath()); }
    QJsonObject summary() const {
        return QJsonDocument::fromJson(readAll(dumpPath() + ".json")).object();
    }
    std::vector<LineEntry> transcript() const {
        std::vector<LineEntry> entries;
        for (const QByteArray& line : readAll(dir_.filePath("transcript.jsonl")).split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.isEmpty()) continue;
            entries.push_back({o["t"].toDouble(), o["dir"].toString() == "rx",
                               QByteArray::fromHex(o["hex"].toString().toLatin1()),
                               o["frame"].toString()});
        }
        return entries;
    }

  private:
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QProcess process_;
    QString portPath_;
};

// The bytes an Intel HEX image puts into flash, lowest to highest address, 0xFF in gaps.
QByteArray flashImageOf(const QString& hexPath) {
    QFile file(hexPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::map<quint32, char> bytes;
    quint32 upper = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QByteArray record = QByteArray::fromHex(line.trimmed().mid(1));
        if (record.size() < 5) continue;
        const int count = quint8(record[0]);
        const quint32 address = quint8(record[1]) << 8 | quint8(record[2]);
        const int type = quint8(record[3]);
        if (type == 4) upper = quint32(quint8(record[4]) << 8 | quint8(record[5])) << 16;
        if (type != 0) continue;
        for (int i = 0; i < count; ++i) bytes[upper + address + i] = record[4 + i];
    }
    if (bytes.empty()) return {};
    QByteArray image(int(bytes.rbegin()->first - bytes.begin()->first + 1), char(0xFF));
    for (const auto& [address, byte] : bytes) image[int(address - bytes.begin()->first)] = byte;
    return image;
}

std::optional<std::size_t> firstFromHost(const std::vector<LineEntry>& entries,
                                         const QByteArray& bytes, std::size_t from = 0) {
    for (std::size_t i = from; i < entries.size(); ++i) {
        if (entries[i].fromHost && entries[i].bytes.contains(bytes)) return i;
    }
    return std::nullopt;
}

// From the wizard's trace of its ports: when the update's port was closed, and when the
// power-on frames were written.
struct WizardSideTimes {
    bool found = false;
    Clock::TimePoint updateClosed, pow, pon;
};

WizardSideTimes wizardSideTimes(const std::vector<TraceEvent>& events) {
    WizardSideTimes times;
    bool powSeen = false;
    for (const TraceEvent& e : events) {
        const QByteArray bytes(reinterpret_cast<const char*>(e.bytes.data()),
                               qsizetype(e.bytes.size()));
        if (e.kind == TraceEvent::Kind::Close && !powSeen) times.updateClosed = e.at;
        if (e.kind != TraceEvent::Kind::Write) continue;
        if (bytes == kPowSet1) {
            times.pow = e.at;
            powSeen = true;
        }
        if (bytes == kPon && powSeen) {
            times.pon = e.at;
            times.found = true;
        }
    }
    return times;
}

double msBetween(Clock::TimePoint from, Clock::TimePoint to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// What the discovery box looks like while it runs: seen on each timer tick of its modal
// loop, which only turns while the box keeps serving events.
struct SearchWatch {
    explicit SearchWatch(WizardPage& cablePage) : cable(cablePage) {}
    void look() {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || box == &cable) return;
        ++looksAtBox;
        if (keysSent) seenAfterKeys = true;
        for (QPushButton* b :
             {cable.aboutButton(), cable.backButton(), cable.nextButton(), cable.exitButton()})
            buttonEnabled = buttonEnabled || b->isEnabled();
        if (auto* bar = box->findChild<QProgressBar*>("c1044")) barValues.insert(bar->value());
        if (!keysSent) {
            QTest::keyClick(box, Qt::Key_Escape);
            QTest::keyClick(box, Qt::Key_Return);
            keysSent = true;
        }
    }
    WizardPage& cable;
    int looksAtBox = 0;
    bool keysSent = false;
    bool seenAfterKeys = false;
    bool buttonEnabled = false;
    std::set<int> barValues;
};

// The wizard with the simulated display on COM5 and a sample preselected, as the demo
// profile sets it up.
struct Wizard : WizardOnPage1 {
    Wizard(const Simulator& display, const QString& sample, const QString& folder = kSamples)
        : WizardOnPage1(folder.toStdString(), sample.toStdString(), kComPort,
                        {{kComPort, display.portPath().toStdString()}}) {}
    // Serves events until the page is on top, and no longer: the caller acts on it at once.
    bool arrivesAt(int dialogId) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (at() != dialogId && elapsed.elapsed() < kUpdateTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return at() == dialogId;
    }
    // From page 1 through discovery to whatever page it leads to.
    void throughDiscovery() {
        next();  // power page
        next();  // cable page
        next();  // the search, then its outcome
    }
};

}  // namespace

class WizardEndToEndTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        if (!QFile::exists(kSimulator)) QSKIP("the display simulator is not built here");
        qputenv("TARVEL_TIME_SCALE", QByteArray::number(kTimeScale));
    }

    void mainFirmwareReachesTheResultsAndSwitchesTheDisplayOn() {
        // At any speed the display decodes the power-on frames one by one, whatever rate
        // they come at, so that the transcript times each. Over TCP it hears a host's first
        // frame at once; on a pseudo-terminal it looks for a newly opened port only every
        // few milliseconds, which would blur the times measured here.
        Simulator display({"--tcp", "0", "--model", "TVL-5500", "--any-speed"});
        QVERIFY2(!display.portPath().isEmpty(), "the simulator did not start");
        Wizard w(display, "TVL5500_V105.hex");
        w.throughDiscovery();
        QCOMPARE(w.at(), kReadyPageId);
        QVERIFY(w.harness.current()
                    ->controlText(CPAGE4::kDisplayLine)
                    .startsWith("TVL-5500 on COM5 port"));
        tarvel::test::WakeLatencyProbe wakeLatency;
        w.next();
        QCOMPARE(w.at(), kUpdatingPageId);
        QTRY_COMPARE_WITH_TIMEOUT(w.at(), kResultsPageId, kUpdateTimeoutMs);
        QTest::qWait(int(3000 * kTimeScale) + 200);
        display.stop();
        // The display's lateness in reading a frame: a few milliseconds on a quiet machine,
        // as much as a thread was woken late during the run on a busy one.
        const double readLatencyMs = 10 + wakeLatency.stop();

        QCOMPARE(display.flash(), flashImageOf(kSamples + "TVL5500_V105.hex"));
        const auto line = display.transcript();
        const auto reset = firstFromHost(line, QByteArray::fromHex("042001DB"), line.size() / 2);
        QVERIFY(reset);
        const auto pow = firstFromHost(line, kPowSet1, *reset);
        QVERIFY(pow);
        const auto pon = firstFromHost(line, kPon, *pow + 1);
        QVERIFY(pon);
        QVERIFY(!firstFromHost(line, kPowSet1, *pow + 1));
        QVERIFY(!firstFromHost(line, kPon, *pon + 1));
        // A second for the result's text, a second on the results page, then 500 ms between
        // the two frames, compressed alike on both sides of the line. On the wizard's side
        // (its ports' trace) the compressed times themselves bound the waits, since none may
        // end early; on the display's side the bounds allow for the simulator's lateness in
        // reading the first of the two frames.
        const double spacing = double((kResultShownFor + kPowerOnDelay).count()) * kTimeScale;
        const double pause = double(kPowerOnFramePause.count()) * kTimeScale;
        const WizardSideTimes wizard = wizardSideTimes(w.harness.trace.events());
        QVERIFY(wizard.found);
        const double wroteToPow = msBetween(wizard.updateClosed, wizard.pow);
        const double wroteToPon = msBetween(wizard.pow, wizard.pon);
        const double heardToPow = line[*pow].timeMs - line[*reset].timeMs;
        const double heardToPon = line[*pon].timeMs - line[*pow].timeMs;
        qInfo(
            "the wizard wrote POW %.3f ms after closing the update's port, PON %.3f ms "
            "later; the display heard POW %.3f ms after the restart, PON %.3f ms later "
            "(times %.2f; the display may read %.3f ms late)",
            wroteToPow, wroteToPon, heardToPow, heardToPon, kTimeScale, readLatencyMs);
        QVERIFY(wroteToPow >= spacing);
        QVERIFY(wroteToPon >= pause);
        QVERIFY(heardToPow >= spacing - readLatencyMs);
        QVERIFY(heardToPon >= pause - readLatencyMs);
    }

    void edidIsStampedWithTheChosenDate() {
        Simulator display({"--model", "TVL-5500"});
        Wizard w(display, "TVL5500_VGA.ddc");
        auto* years = w.page1->controlAs<QComboBox>(CPAGE1::kYearList);
        years->setCurrentIndex(2);
        years->setFocus();
        QTest::keyClick(years, Qt::Key_Down);  // 2013
        auto* weeks = w.page1->controlAs<QComboBox>(CPAGE1::kWeekList);
        weeks->setCurrentIndex(43);
        weeks->setFocus();
        QTest::keyClick(weeks, Qt::Key_Down);  // 45
        auto* serial = w.page1->controlAs<QLineEdit>(CPAGE1::kSerialText);
        serial->selectAll();
        QTest::keyClicks(serial, "E2E-SN-42");
        w.throughDiscovery();
        QCOMPARE(w.at(), kReadyPageId);
        w.next();
        QTRY_COMPARE_WITH_TIMEOUT(w.at(), kResultsPageId, kUpdateTimeoutMs);
        display.stop();

        const QJsonObject edid = display.summary()["edid"].toObject();
        const QByteArray written =
            QByteArray::fromHex(edid["hex"].toString().remove(' ').toLatin1());
        QCOMPARE(written.size(), 256);
        QCOMPARE(int(quint8(written[16])), 45);
        QCOMPARE(int(quint8(written[17])), 3 + 20);
        QCOMPARE(written.mid(77, 13), QByteArray("E2E-SN-42    "));
        int sum = 0;
        for (int i = 0; i < 128; ++i) sum += quint8(written[i]);
        QCOMPARE(sum % 256, 0);
        QCOMPARE(edid["subCommand"].toInt(), 0x10);
    }

    // The SN box holds the file's serial bytes one character each, so bytes above 0x7F
    // reach the display as they were in the file.
    void edidSerialBytesAboveAsciiReachTheDisplay() {
        tarvel::test::TempDir dir;
        const QByteArray serial("SN\xE9\xFC\xA0\xFF-1\n    ");
        dir.write("high.ddc", tarvel::test::edidDump(false, "TVL-5500", "SN\xE9\xFC\xA0\xFF-1"));
        Simulator display({"--model", "TVL-5500"});
        Wizard w(display, "high.ddc", QString::fromStdString(dir.folder()));
        w.throughDiscovery();
        QCOMPARE(w.at(), kReadyPageId);
        w.next();
        QTRY_COMPARE_WITH_TIMEOUT(w.at(), kResultsPageId, kUpdateTimeoutMs);
        display.stop();
        const QByteArray written = QByteArray::fromHex(
            display.summary()["edid"].toObject()["hex"].toString().remove(' ').toLatin1());
        QCOMPARE(written.mid(77, 13), serial);
    }

    void silentLineLeadsToDisplayNotFound() {
        Simulator display({}, QJsonObject{{"powerLossAfterFrames", 0}});
        Wizard w(display, "TVL5500_V105.hex");
        w.next();
        w.next();
        WizardPage* cable = w.harness.current();
        QCOMPARE(cable->dialogId(), kCablePageId);
        // Watches the discovery box from inside its modal run.
        SearchWatch watch(*cable);
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { watch.look(); });
        timer.start(2);
        w.next();
        timer.stop();
        QCOMPARE(w.at(), kConnectNoDisplayPageId);
        QVERIFY(watch.looksAtBox > 2);
        QVERIFY(watch.keysSent);
        QVERIFY(watch.seenAfterKeys);  // neither Escape nor Enter ended it
        QVERIFY(!watch.buttonEnabled);
        QVERIFY2(watch.barValues.size() > 1, "the bar did not move while the ports were probed");
    }

    void otherModelCanBeUpdatedAfterTheWarning() {
        Simulator display({"--model", "QRT4402", "--any-speed"});
        Wizard w(display, "TVL5500_V105.hex");
        w.throughDiscovery();
        QCOMPARE(w.at(), kIncompatiblePageId);
        QTest::keyClick(w.harness.current(), Qt::Key_A);
        settle();
        QCOMPARE(w.at(), kReadyPageId);
        QVERIFY(w.harness.current()
                    ->controlText(CPAGE4::kWarningLine)
                    .startsWith("Warning: A Display (QRT4402) was found, but it's not compatible"));
        w.next();
        // Leaving the results page within its first second sends no power-on frame.
        QVERIFY(w.arrivesAt(kResultsPageId));
        QTest::mouseClick(w.harness.current()->exitButton(), Qt::LeftButton);
        settle();
        QVERIFY(!w.harness.frame->isVisible());
        QTest::qWait(int(3000 * kTimeScale) + 200);
        display.stop();
        const auto line = display.transcript();
        const auto reset = firstFromHost(line, QByteArray::fromHex("042001DB"), line.size() / 2);
        QVERIFY(reset);
        QVERIFY(!firstFromHost(line, kPowSet1, *reset));
        QVERIFY(!firstFromHost(line, kPon, *reset));
    }

    // What page 1 read and identified is what the update writes: the file removed, cut
    // short or replaced by another model's image after page 1 changes nothing on the wire.
    void imageChangedAfterPageOneWritesWhatPageOneChecked_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed") << "removed";
        QTest::newRow("cut short") << "cut short";
        QTest::newRow("replaced") << "replaced";
    }

    void imageChangedAfterPageOneWritesWhatPageOneChecked() {
        QFETCH(QString, change);
        QTemporaryDir folder;
        const QString image = folder.filePath("image.hex");
        QVERIFY(QFile::copy(kSamples + "TVL5500_V105.hex", image));
        Simulator display({"--model", "TVL-5500"});
        Wizard w(display, "image.hex", folder.path() + "/");
        QVERIFY(w.page1->nextButton()->isEnabled());
        if (change == "removed") {
            QVERIFY(QFile::remove(image));
        } else if (change == "cut short") {
            QVERIFY(QFile::resize(image, 200));
        } else {
            QVERIFY(QFile::remove(image));
            QVERIFY(QFile::copy(kSamples + "TQR_V012.hex", image));
        }
        w.throughDiscovery();
        QCOMPARE(w.at(), kReadyPageId);
        w.next();
        QTRY_COMPARE_WITH_TIMEOUT(w.at(), kResultsPageId, kUpdateTimeoutMs);
        display.stop();
        QCOMPARE(display.flash(), flashImageOf(kSamples + "TVL5500_V105.hex"));
    }

    void displayFallingSilentDuringTheDownloadFailsTheUpdate() {
        const QJsonObject silentBlock{
            {"frame", "firmware-block"}, {"action", "ignore"}, {"index", 1}};
        Simulator display({"--model", "TVL-5500"},
                          QJsonObject{{"faults", QJsonArray{silentBlock}}});
        Wizard w(display, "TVL5500_V105.hex");
        w.throughDiscovery();
        QCOMPARE(w.at(), kReadyPageId);
        w.next();
        QTRY_COMPARE_WITH_TIMEOUT(w.at(), kUpdateFailedPageId, kUpdateTimeoutMs);
    }
};

QTEST_MAIN(WizardEndToEndTest)
#include "wizard_e2e_test.moc"
