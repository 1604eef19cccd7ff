// The pages after page 1 on real widgets: the texts each fills in from the run, the
// updating page's result handling, the results page's description and the error pages'
// keys.
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <future>
#include <memory>
#include <optional>

#include "image/image_kind.h"
#include "link/power_on.h"
#include "link/result_codes.h"
#include "pages/page_cable.h"
#include "pages/page_configuration.h"
#include "pages/page_error_incompatible.h"
#include "pages/page_power.h"
#include "pages/page_ready.h"
#include "pages/page_results.h"
#include "pages/page_texts.h"
#include "pages/page_updating.h"
#include "tests/gui/support/wizard_harness.h"
#include "wizard/chrome_table.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

using namespace tarvel;
using tarvel::test::PageSet;
using tarvel::test::settle;
using tarvel::test::WizardHarness;

namespace {

const std::string kSamples = TARVEL_SOURCE_DIR "/resources/samples/";

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The real pages, with an updating page whose worker never starts (the tests deliver the
// results themselves) and no port that opens.
struct Wizard {
    explicit Wizard(bool workerStarts = true) {
        harness.config.portMap[4] = "/nonexistent/tarvel-test-port";
        harness.registry.add(
            kUpdatingPageId, [workerStarts](WizardContext& context, QWidget* frame) {
                return std::make_unique<CPAGE5>(
                    context, frame, [workerStarts](pages::EngineThread&, std::function<void()>) {
                        return workerStarts;
                    });
            });
        harness.showFrame();
    }
    WizardPage* at(int dialogId) { return harness.goTo(dialogId) ? harness.current() : nullptr; }
    UpdateSession& session() { return harness.session; }
    // The clock's time when the page of the given id is next made, as the frame moves to it:
    // stamped by the move itself, however late the test looks.
    std::shared_ptr<std::optional<Clock::TimePoint>> stampWhenMade(int dialogId) {
        auto made = std::make_shared<std::optional<Clock::TimePoint>>();
        PageFactory inner = *harness.registry.find(dialogId);
        harness.registry.add(dialogId, [this, inner, made](WizardContext& context, QWidget* frame) {
            if (!*made) *made = harness.clock.now();
            return inner(context, frame);
        });
        return made;
    }

    WizardHarness harness{PageSet::Real};
};

// Counts the page commands a page posts to the frame.
class CommandCounter : public QObject {
  public:
    CommandCounter(QObject& frame, int source, PageCommand command)
        : source_(source), command_(command) {
        frame.installEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == PageCommandEvent::kType) {
            const auto* c = static_cast<PageCommandEvent*>(event);
            if (c->sourceDialogId() == source_ && c->command() == command_) ++count;
        }
        return false;
    }

  private:
    int source_;
    PageCommand command_;
};

}  // namespace

class PageStepsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { qputenv("TARVEL_TIME_SCALE", "0.01"); }

    void powerPageNotesTheConnectorByKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("model");
        QTest::newRow("main firmware") << int{MainFirmwareA} << "TVL-5500";
        QTest::newRow("sub-micro") << int{SubMicroTqm} << "TQM Series";
        QTest::newRow("MCU board") << int{McuBoard} << "TQM Series";
        QTest::newRow("VGA EDID") << int{VgaEdid} << "";
        QTest::newRow("DVI EDID") << int{DviEdid} << "DV%s";
    }
    void powerPageNotesTheConnectorByKind() {
        QFETCH(int, kind);
        QFETCH(QString, model);
        Wizard w;
        w.session().image.kind = static_cast<ImageKind>(kind);
        w.session().image.modelName = model.toStdString();
        WizardPage* page = w.at(kPowerPageId);
        QVERIFY(page);
        QCOMPARE(page->controlText(CPAGE2::kTitle),
                 "Connect Display (" + model + ") to power, then power it on");
        QCOMPARE(page->controlText(CPAGE2::kConnectorNote),
                 q(pages::connectorNote(static_cast<ImageKind>(kind))));
        QVERIFY(!page->controlText(CPAGE2::kConnectorNote).contains("HDMI1"));
    }

    void cablePageOtherTypeFollowsVcom_data() {
        QTest::addColumn<int>("vcomMode");
        QTest::newRow("serial") << 0;
        QTest::newRow("Ethernet VCOM") << 1;
    }
    void cablePageOtherTypeFollowsVcom() {
        QFETCH(int, vcomMode);
        Wizard w;
        w.session().vcomMode = vcomMode != 0;
        w.session().image.modelName = "TVL-5500";
        WizardPage* page = w.at(kCablePageId);
        QVERIFY(page);
        QCOMPARE(page->controlText(CPAGE3::kTitle),
                 QString("Connect Display (TVL-5500) to this computer"));
        QCOMPARE(page->controlText(CPAGE3::kOtherTypeNote), q(pages::otherTypeNote(vcomMode != 0)));
        QCOMPARE(page->controlText(CPAGE3::kCableTypeLine),
                 QString("Cable type: Serial RS232 9 pin Male to Female"));
    }

    void readyPageNamesDisplayPortAndWarning_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("imageModel");
        QTest::addColumn<int>("identityState");
        QTest::addColumn<QString>("displayModel");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("warned");
        QTest::newRow("compatible")
            << int{MainFirmwareA} << "XY-100" << int{IdentityModelName} << "NEW XY-100"
            << "NEW XY-100 on COM3 port " << false;
        QTest::newRow("ignored mismatch")
            << int{MainFirmwareB} << "xy-100" << int{IdentityModelName} << "XY-100"
            << "XY-100 on COM3 port " << true;
        QTest::newRow("no model read")
            << int{SubMicroTqr} << "TQR Series" << int{IdentityNoModelName} << "ZZ"
            << " Sub-Micro -  on COM3 port " << false;
    }
    void readyPageNamesDisplayPortAndWarning() {
        QFETCH(int, kind);
        QFETCH(QString, imageModel);
        QFETCH(int, identityState);
        QFETCH(QString, displayModel);
        QFETCH(QString, line);
        QFETCH(bool, warned);
        Wizard w;
        UpdateSession& s = w.session();
        s.image.kind = static_cast<ImageKind>(kind);
        s.image.modelName = imageModel.toStdString();
        s.identityState = static_cast<IdentityState>(identityState);
        s.displayModelId = displayModel.toStdString();
        s.portName = "\\\\.\\COM3";
        WizardPage* page = w.at(kReadyPageId);
        QVERIFY(page);
        QCOMPARE(page->controlText(CPAGE4::kTitle), "Ready to update Display (" + imageModel + ")");
        QCOMPARE(page->controlText(CPAGE4::kDisplayLine), line);
        QCOMPARE(
            page->controlText(CPAGE4::kWarningLine),
            warned ? q(pages::warningLine(s.displayModelId, s.image.modelName)) : QString(" "));
    }

    void updatingPageNamesImageAndDisplay() {
        Wizard w;
        UpdateSession& s = w.session();
        s.image.kind = SubMicroTqr;
        s.image.modelName = "MD-XC70KKQ";
        s.identityState = IdentityModelName;
        s.displayModelId = "QRT4402";
        s.portName = "\\\\.\\COM12";
        WizardPage* page = w.at(kUpdatingPageId);
        QVERIFY(page);
        QCOMPARE(page->controlText(CPAGE5::kTitle), QString("Updating Display (MD-XC70KKQ) ..."));
        QCOMPARE(page->controlText(CPAGE5::kDisplayLine),
                 QString("QRT4402 Sub-Micro on COM12 port"));
        auto* bar = page->controlAs<QProgressBar>(CPAGE5::kProgressBar);
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        QCOMPARE(bar->value(), 0);
        for (QPushButton* b :
             {page->aboutButton(), page->backButton(), page->nextButton(), page->exitButton()})
            QVERIFY(!b->isEnabled());
        QTest::keyClick(page, Qt::Key_Escape);
        page->close();
        settle();
        QCOMPARE(w.harness.current(), page);
    }

    void resultShowsItsTextThenLeadsToItsPage_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("page");
        QTest::newRow("success") << int{ResultSuccess}
                                 << "Complete firmware download, please wait..." << kResultsPageId;
        QTest::newRow("update failed")
            << int{ResultUpdateFailed} << "Update AP error!!" << kUpdateFailedPageId;
        QTest::newRow("open file failed")
            << int{ResultOpenFileFailed} << "Open file fail !!" << kUpdateFailedPageId;
        QTest::newRow("not found")
            << int{ResultNotFound} << "Could not find the projector !!" << kUpdateNoDisplayPageId;
        QTest::newRow("AP not detected")
            << int{ResultApNotDetected} << "Cound not detect the AP!!" << kUpdateFailedPageId;
        QTest::newRow("code 0") << 0 << "Error !!" << kUpdateFailedPageId;
        QTest::newRow("code 532496") << 532496 << "Error !!" << kUpdateFailedPageId;
    }
    void resultShowsItsTextThenLeadsToItsPage() {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(int, page);
        Wizard w;
        auto* updating = static_cast<CPAGE5*>(w.at(kUpdatingPageId));
        QVERIFY(updating);
        w.harness.clock = SystemClock(0.2);
        const auto moved = w.stampWhenMade(page);
        const auto resultAt = w.harness.clock.now();
        updating->handleResult(code);
        // The text first; the page changes a (compressed) second later by the page's clock,
        // as the move's own stamp shows.
        QCOMPARE(updating->controlText(CPAGE5::kStatusLine), text);
        settle();
        QTRY_COMPARE(w.harness.current()->dialogId(), page);
        QVERIFY(*moved);
        QVERIFY(**moved - resultAt >= w.harness.clock.scaled(kResultShownFor));
    }

    // The pages' own table: each outcome's command, by the number the frame's commands
    // carry, and the page it leads to from the updating page.
    void everyOutcomeHasItsCommandAndPage() {
        struct Expected {
            ResultOutcome outcome;
            int command;
            int page;
        };
        const Expected table[] = {
            {ResultOutcome::Success, 1, kResultsPageId},
            {ResultOutcome::NoDisplay, 4, kUpdateNoDisplayPageId},
            {ResultOutcome::Failure, 6, kUpdateFailedPageId},
        };
        for (const Expected& e : table) {
            const PageCommand command = pages::commandAfter(e.outcome);
            QCOMPARE(static_cast<int>(command), e.command);
            QCOMPARE(destinationOf(kUpdatingPageId, command), std::optional<int>(e.page));
        }
    }

    void workerThatCannotStartFailsTheUpdate() {
        Wizard w(/*workerStarts=*/false);
        // The result comes as the page is made: its text must outlast the move there.
        w.harness.clock = SystemClock(0.2);
        WizardPage* page = w.at(kUpdatingPageId);
        QVERIFY(page);
        QCOMPARE(page->controlText(CPAGE5::kStatusLine), QString("Error !!"));
        QTRY_COMPARE(w.harness.current()->dialogId(), kUpdateFailedPageId);
    }

    void wizardDoesNotEndUnderARunningUpdate() {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        WizardHarness harness(PageSet::Real);
        harness.config.portMap[4] = "/nonexistent/tarvel-test-port";
        harness.registry.add(kUpdatingPageId, [released](WizardContext& context, QWidget* frame) {
            return std::make_unique<CPAGE5>(
                context, frame, [released](pages::EngineThread& thread, std::function<void()>) {
                    return thread.start([released] { released.wait(); });
                });
        });
        harness.showFrame();
        QVERIFY(harness.goTo(kUpdatingPageId));
        auto* updating = static_cast<CPAGE5*>(harness.current());
        QVERIFY(updating->updateRunning());
        harness.frame->close();
        settle();
        QVERIFY(harness.frame->isVisible());
        QCOMPARE(harness.current(), updating);

        release.set_value();
        updating->handleResult(ResultSuccess);
        QVERIFY(!updating->updateRunning());
        harness.frame->close();
        settle();
        QVERIFY(!harness.frame->isVisible());
    }

    void resultsPageRepeatsPage1Description_data() {
        QTest::addColumn<QString>("sample");
        QTest::newRow("main firmware") << "TVL5500_V105.hex";
        QTest::newRow("sub-micro") << "TQR_V012.hex";
        QTest::newRow("EDID") << "TVL5500_VGA.ddc";
    }
    void resultsPageRepeatsPage1Description() {
        QFETCH(QString, sample);
        Wizard w;
        auto* page1 = static_cast<CPAGE1*>(w.harness.frame.get());
        page1->chooseImageFile(QString::fromStdString(kSamples) + sample);
        const QString shownOnPage1 = page1->controlText(CPAGE1::kDescription);
        WizardPage* results = w.at(kResultsPageId);
        QVERIFY(results);
        QCOMPARE(results->controlText(CPAGE6::kDescription), shownOnPage1);
        QVERIFY(!results->backButton()->isEnabled());
        QVERIFY(!results->nextButton()->isEnabled());
    }

    void incompatiblePageJoinsTheWarning() {
        Wizard w;
        w.session().displayModelId = "AB%s{0}";
        w.session().image.modelName = "X%d";
        WizardPage* page = w.at(kIncompatiblePageId);
        QVERIFY(page);
        QCOMPARE(page->controlText(CERRPAGE02::kWarningLine),
                 QString("Warning: A Display (AB%s{0}) was found, but it's not compatible with "
                         "this firmware update. This update is for Display (X%d) only."));
    }

    void aKeyIgnoresTheWarning_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page");
        QTest::newRow("a") << int{Qt::NoModifier} << kReadyPageId;
        QTest::newRow("Shift+A") << int{Qt::ShiftModifier} << kReadyPageId;
        QTest::newRow("Ctrl+A") << int{Qt::ControlModifier} << kReadyPageId;
        QTest::newRow("Alt+A") << int{Qt::AltModifier} << kIncompatiblePageId;
    }
    void aKeyIgnoresTheWarning() {
        QFETCH(int, modifiers);
        QFETCH(int, page);
        Wizard w;
        WizardPage* incompatible = w.at(kIncompatiblePageId);
        QVERIFY(incompatible);
        // The key reaches a control, not the page itself: it counts all the same.
        incompatible->backButton()->setFocus();
        QTest::keyClick(incompatible->backButton(), Qt::Key_A,
                        static_cast<Qt::KeyboardModifiers>(modifiers));
        settle();
        QCOMPARE(w.harness.current()->dialogId(), page);
    }

    // The key is known by its position where the layout has no Latin letters: under a
    // Cyrillic layout the A key types "ф". A Latin layout's other letters do not count there,
    // nor do other keys of the Cyrillic layout. Each key carries its position as XKB numbers
    // it (X11, Wayland) and its native virtual key: Windows' code, or X11's keysym.
    void aKeyIsKnownByItsPositionUnderOtherAlphabets_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("xkbKeycode");
        QTest::addColumn<quint32>("virtualKey");
        QTest::addColumn<int>("page");
#ifdef Q_OS_WIN
        const quint32 ef = 0x41, yeru = 0x53, q = 0x51;
#else
        const quint32 ef = 0x6C6, yeru = 0x6D9, q = 0x71;
#endif
        QTest::newRow("Cyrillic ef on the A key") << 0x0424 << "ф" << 38u << ef << kReadyPageId;
        QTest::newRow("Cyrillic yeru beside it")
            << 0x042B << "ы" << 39u << yeru << kIncompatiblePageId;
        QTest::newRow("Latin Q on the A key")
            << int{Qt::Key_Q} << "q" << 38u << q << kIncompatiblePageId;
    }
    void aKeyIsKnownByItsPositionUnderOtherAlphabets() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(quint32, xkbKeycode);
        QFETCH(quint32, virtualKey);
        QFETCH(int, page);
        Wizard w;
        WizardPage* incompatible = w.at(kIncompatiblePageId);
        QVERIFY(incompatible);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, xkbKeycode, virtualKey, 0, text);
        QApplication::sendEvent(incompatible->backButton(), &press);
        settle();
        QCOMPARE(w.harness.current()->dialogId(), page);
    }

    void everyKeyDownOfAPostsNext() {
        Wizard w;
        WizardPage* incompatible = w.at(kIncompatiblePageId);
        QVERIFY(incompatible);
        CommandCounter nexts(*w.harness.frame, kIncompatiblePageId, PageCommand::Next);
        // The first to a control (it passes the key on to the page), the repeats to the page.
        QWidget* receivers[] = {incompatible->backButton(), incompatible, incompatible};
        bool autoRepeat = false;
        for (QWidget* receiver : receivers) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a", autoRepeat);
            QApplication::sendEvent(receiver, &press);
            autoRepeat = true;
        }
        settle();
        QCOMPARE(nexts.count, 3);
        QCOMPARE(w.harness.current()->dialogId(), kReadyPageId);
    }

    // The key in A's place ignores the warning under any keyboard layout: a Cyrillic layout
    // reports it as another letter. The native codes are the platform's own: Windows' scan
    // code and virtual-key code, or XKB's keycode and X11's keysym.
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
        Wizard w;
        WizardPage* incompatible = w.at(kIncompatiblePageId);
        QVERIFY(incompatible);
        constexpr int kCyrillicEf = 0x0424;  // the letter a Russian layout puts on that key
#ifdef Q_OS_WIN
        constexpr quint32 kScanCode = 0x1E, kVirtualKey = 0x41;
#else
        constexpr quint32 kScanCode = 38, kVirtualKey = 0x6C6;
#endif
        QKeyEvent press(QEvent::KeyPress, kCyrillicEf,
                        static_cast<Qt::KeyboardModifiers>(modifiers), kScanCode, kVirtualKey, 0,
                        QString::fromUtf8("\u0444"));
        QApplication::sendEvent(incompatible, &press);
        settle();
        QCOMPARE(w.harness.current()->dialogId(), page);
    }

    void errorPagesStayOnEscapeWithNextDisabled_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("linkShown");
        QTest::newRow("149") << kUpdateNoDisplayPageId << true;
        QTest::newRow("150") << kIncompatiblePageId << false;
        QTest::newRow("151") << kUpdateFailedPageId << false;
        QTest::newRow("153") << kConnectNoDisplayPageId << false;
    }
    void errorPagesStayOnEscapeWithNextDisabled() {
        QFETCH(int, page);
        QFETCH(bool, linkShown);
        Wizard w;
        WizardPage* error = w.at(page);
        QVERIFY(error);
        QTest::keyClick(error, Qt::Key_Escape);
        settle();
        QCOMPARE(w.harness.current(), error);
        QVERIFY(!error->nextButton()->isEnabled());
        QCOMPARE(error->control(kLinkLabelId)->isVisible(), linkShown);
    }
};

QTEST_MAIN(PageStepsTest)
#include "page_steps_test.moc"
