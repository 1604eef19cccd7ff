// The wizard frame carrying out page commands on real page windows built from their
// templates.
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <set>
#include <tuple>
#include <vector>

#include "tests/gui/support/wizard_harness.h"
#include "wizard/chrome_table.h"
#include "wizard/page_transitions.h"
#include "wizard/wizard_frame.h"

using tarvel::PageCommand;
using tarvel::WizardFramePage;
using tarvel::WizardPage;
using tarvel::test::PageSet;
using tarvel::test::WizardHarness;

Q_DECLARE_METATYPE(tarvel::PageCommand)

namespace {

constexpr int kNone = 0;  // the command leaves the wizard as it was

int visiblePagesBesidesFrame(const WizardFramePage& frame) {
    int count = 0;
    for (const int id : tarvel::kPageSlotIds) {
        if (WizardPage* page = frame.livePage(id); page && page->isVisible()) ++count;
    }
    return count;
}

int livePages(const WizardFramePage& frame) {
    int count = 0;
    for (const int id : tarvel::kPageSlotIds) count += frame.livePage(id) ? 1 : 0;
    return count;
}

}  // namespace

class FrameNavigationTest : public QObject {
    Q_OBJECT
  private slots:
    // The moves the wizard makes, written out once here; every other test walks the table.
    void transitionTableHoldsTheWizardsMoves() {
        using enum PageCommand;
        const std::set<std::tuple<int, PageCommand, int>> expected = {
            {138, Next, 141},
            {141, Next, 142},
            {142, Next, 146},
            {146, Next, 147},
            {147, Next, 148},
            {150, Next, 146},
            {141, Back, 138},
            {142, Back, 141},
            {146, Back, 142},
            {149, Back, 141},
            {150, Back, 138},
            {151, Back, 141},
            {153, Back, 141},
            {147, UpdateNoDisplay, 149},
            {142, Incompatible, 150},
            {147, UpdateFailed, 151},
            {142, ConnectNoDisplay, 153},
        };
        std::set<std::tuple<int, PageCommand, int>> table;
        for (const tarvel::PageTransition& t : tarvel::pageTransitions()) {
            QVERIFY(table.emplace(t.source, t.command, t.destination).second);
        }
        QVERIFY(table == expected);
    }

    // Every row of the transition table, and every other page and moving command, which
    // changes nothing.
    void commandMovesToItsDestination_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<PageCommand>("command");
        QTest::addColumn<int>("destination");
        using enum PageCommand;
        std::vector<int> pages{tarvel::kConfigurationPageId};
        pages.insert(pages.end(), std::begin(tarvel::kPageSlotIds), std::end(tarvel::kPageSlotIds));
        for (const int source : pages) {
            for (const PageCommand command :
                 {Next, Back, UpdateNoDisplay, Incompatible, UpdateFailed, ConnectNoDisplay}) {
                const int destination = tarvel::destinationOf(source, command).value_or(kNone);
                QTest::addRow("%d cmd %d", source, int(command))
                    << source << command << destination;
            }
        }
    }
    void commandMovesToItsDestination() {
        QFETCH(int, source);
        QFETCH(PageCommand, command);
        QFETCH(int, destination);
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(source));
        QPointer<WizardPage> sourcePage = wizard.current();
        sourcePage->move(sourcePage->pos() + QPoint(37, 23));
        tarvel::test::settle();
        const QRect sourceRect = tarvel::screenRectOf(*sourcePage);

        wizard.post(source, command);

        WizardPage* top = wizard.current();
        QVERIFY(frame.isVisible());
        if (destination == kNone) {
            QCOMPARE(top, sourcePage.data());
            QVERIFY(sourcePage->isVisible());
            return;
        }
        QCOMPARE(top->dialogId(), destination);
        QCOMPARE(tarvel::screenRectOf(*top), sourceRect);
        if (source != tarvel::kConfigurationPageId) QVERIFY(sourcePage.isNull());
        QCOMPARE(visiblePagesBesidesFrame(frame), destination == 138 ? 0 : 1);
    }

    void exitFromAnyPageEndsTheWizard_data() {
        QTest::addColumn<int>("source");
        QTest::newRow("138") << 138;
        for (const int id : tarvel::kPageSlotIds) QTest::addRow("%d", id) << id;
    }
    void exitFromAnyPageEndsTheWizard() {
        QFETCH(int, source);
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(source));
        wizard.post(source, PageCommand::Exit);
        QCOMPARE(frame.result(), 1);
        QVERIFY(!frame.isVisible());
        QCOMPARE(livePages(frame), 0);
    }

    void modalRunEndsWithResultOneOnExit() {
        WizardHarness wizard;
        WizardFramePage frame(wizard.context, tarvel::kConfigurationPageId);
        QTimer::singleShot(0, &frame, [&] {
            QCoreApplication::postEvent(&frame,
                                        new tarvel::PageCommandEvent(138, PageCommand::Next));
            QCoreApplication::postEvent(&frame,
                                        new tarvel::PageCommandEvent(141, PageCommand::Exit));
        });
        QCOMPARE(frame.run(), 1);
        QCOMPARE(livePages(frame), 0);
    }

    void leavingAPageDestroysItAndComingBackBuildsItAgain() {
        WizardHarness wizard;
        wizard.showFrame();
        wizard.post(138, PageCommand::Next);
        QPointer<WizardPage> first = wizard.current();
        QCOMPARE(first->dialogId(), 141);
        wizard.post(141, PageCommand::Back);
        QVERIFY(first.isNull());
        QCOMPARE(wizard.current()->dialogId(), 138);
        wizard.post(138, PageCommand::Next);
        QCOMPARE(wizard.current()->dialogId(), 141);
        QCOMPARE(wizard.pagesMade, 2);
    }

    void failedPageCreationLeavesTheSourcePage() {
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(141));
        QPointer<WizardPage> power = wizard.current();
        wizard.registry.add(142, [](tarvel::WizardContext&, QWidget*) { return nullptr; });
        wizard.post(141, PageCommand::Next);
        QCOMPARE(wizard.current(), power.data());
        QVERIFY(power->isVisible());
        QVERIFY(!frame.livePage(142));
        // A page whose template cannot be read is not made either.
        wizard.registry.add(142, [](tarvel::WizardContext& context, QWidget* parent) {
            return std::make_unique<WizardPage>(context, 9999, parent);
        });
        wizard.post(141, PageCommand::Next);
        QCOMPARE(wizard.current(), power.data());
        QVERIFY(!frame.livePage(142));
    }

    void pageOneFollowsTheVisiblePage() {
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(146));
        WizardPage* ready = wizard.current();
        ready->move(QPoint(211, 97));
        tarvel::test::settle();
        QCOMPARE(tarvel::screenRectOf(frame), tarvel::screenRectOf(*ready));
        QCOMPARE(wizard.current(), ready);
    }

    void escapeLeavesEveryPageOpen() {
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QTest::keyClick(&frame, Qt::Key_Escape);
        tarvel::test::settle();
        QVERIFY(frame.isVisible());
        QVERIFY(wizard.goTo(150));
        QTest::keyClick(wizard.current(), Qt::Key_Escape);
        tarvel::test::settle();
        QCOMPARE(wizard.current()->dialogId(), 150);
    }

    void closeBoxIsExitExceptOnTheUpdatingPage() {
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(147));
        wizard.current()->close();
        tarvel::test::settle();
        QCOMPARE(wizard.current()->dialogId(), 147);
        QVERIFY(frame.isVisible());
        wizard.post(147, PageCommand::Next);
        wizard.current()->close();
        tarvel::test::settle();
        QVERIFY(!frame.isVisible());
        QCOMPARE(frame.result(), 1);
    }

    void closingPageOneEndsTheWizard() {
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(142));
        frame.close();
        tarvel::test::settle();
        QCOMPARE(frame.result(), 1);
        QCOMPARE(livePages(frame), 0);
    }

    void buttonsPostTheirCommands() {
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QTest::mouseClick(frame.nextButton(), Qt::LeftButton);
        tarvel::test::settle();
        QCOMPARE(wizard.current()->dialogId(), 141);
        QTest::mouseClick(wizard.current()->nextButton(), Qt::LeftButton);
        tarvel::test::settle();
        QCOMPARE(wizard.current()->dialogId(), 142);
        QTest::mouseClick(wizard.current()->backButton(), Qt::LeftButton);
        tarvel::test::settle();
        QCOMPARE(wizard.current()->dialogId(), 141);
        QTest::mouseClick(wizard.current()->exitButton(), Qt::LeftButton);
        tarvel::test::settle();
        QCOMPARE(frame.result(), 1);
        QVERIFY(!frame.isVisible());
    }

    // As in any dialog, Enter presses the button that has the focus; the default button
    // (Next>) takes it only while no other button has the focus.
    void enterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("buttonId");
        QTest::addColumn<int>("destination");
        QTest::newRow("<Back") << int(tarvel::kBackButtonId) << 138;
        QTest::newRow("Next>") << int(tarvel::kNextButtonId) << 142;
        QTest::newRow("Exit") << 1037 << kNone;
    }
    void enterPressesTheFocusedButton() {
        QFETCH(int, buttonId);
        QFETCH(int, destination);
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(141));
        WizardPage* power = wizard.current();
        power->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(power));
        QWidget* button = power->control(buttonId);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        tarvel::test::settle();
        if (destination == kNone) {
            QVERIFY(!frame.isVisible());
            QCOMPARE(frame.result(), 1);
        } else {
            QCOMPARE(wizard.current()->dialogId(), destination);
        }
    }

    void okOnPageOneEndsTheWizard() {
        WizardHarness wizard;
        WizardFramePage& frame = wizard.showFrame();
        QVERIFY(wizard.goTo(141));
        static_cast<QDialog&>(frame).accept();
        QCOMPARE(frame.result(), 1);
        QVERIFY(!frame.isVisible());
    }
};

QTEST_MAIN(FrameNavigationTest)
#include "frame_navigation_test.moc"
