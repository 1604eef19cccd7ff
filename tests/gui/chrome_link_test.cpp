// The support link of the error pages and the product link of the about box.
#include <QLabel>
#include <QTest>

#include "tests/gui/support/wine.h"
#include "tests/gui/support/wizard_harness.h"
#include "wizard/about_box.h"
#include "wizard/chrome_colours.h"
#include "wizard/chrome_table.h"
#include "wizard/url_opener.h"
#include "wizard/wizard_page.h"

using tarvel::WizardPage;
using tarvel::test::WizardHarness;

namespace {

const QPoint kAway(5, 5);  // over the logo column, far from any link

QPoint centreOf(const QWidget* w) {
    return w->geometry().center();
}

void press(QWidget* owner, QPoint at) {
    QTest::mousePress(owner, Qt::LeftButton, {}, at);
}
void release(QWidget* owner, QPoint at) {
    QTest::mouseRelease(owner, Qt::LeftButton, {}, at);
}
void moveTo(QWidget* owner, QPoint at) {
    QTest::mouseMove(owner, at);
}

// The hand is set from the moves the window receives. On Windows QTest moves the pointer
// itself (SetCursorPos); Wine's virtual pointer sends the window no move for that.
#define SKIP_CURSOR_UNDER_WINE()                                                         \
    do {                                                                                 \
        if (tarvel::test::runningUnderWine())                                            \
            QSKIP(                                                                       \
                "Wine sends no mouse move for a pointer set by the program: no hand to " \
                "check");                                                                \
    } while (false)

struct ShownPage {
    WizardHarness wizard;
    std::unique_ptr<WizardPage> page;
    QWidget* link = nullptr;
    explicit ShownPage(int id) {
        wizard.config.links.supportUrl = "https://support.tarvel.example/displays";
        page = std::make_unique<WizardPage>(wizard.context, id, nullptr);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        link = page->control(tarvel::kLinkLabelId);
    }
};

}  // namespace

class ChromeLinkTest : public QObject {
    Q_OBJECT
  private slots:
    void pageLinkShowsTheSupportAddress() {
        ShownPage shown(149);
        QCOMPARE(shown.page->controlText(tarvel::kLinkLabelId),
                 QString("https://support.tarvel.example/displays"));
        QCOMPARE(shown.link->palette().color(QPalette::WindowText), tarvel::kLinkText);
        QVERIFY(shown.link->font().underline());
        QVERIFY(shown.link->font().bold());
        ShownPage incompatible(150);
        QCOMPARE(incompatible.page->controlText(tarvel::kLinkLabelId),
                 QString("https://support.tarvel.example/displays/"));
    }

    void pageLinkOpensOnlyOnPressAndReleaseOverIt_data() {
        QTest::addColumn<bool>("pressOver");
        QTest::addColumn<bool>("releaseOver");
        QTest::addColumn<int>("opened");
        QTest::newRow("press and release over") << true << true << 1;
        QTest::newRow("press over, release elsewhere") << true << false << 0;
        QTest::newRow("press elsewhere, release over") << false << true << 0;
    }
    void pageLinkOpensOnlyOnPressAndReleaseOverIt() {
        QFETCH(bool, pressOver);
        QFETCH(bool, releaseOver);
        QFETCH(int, opened);
        ShownPage shown(149);
        press(shown.page.get(), pressOver ? centreOf(shown.link) : kAway);
        release(shown.page.get(), releaseOver ? centreOf(shown.link) : kAway);
        QCOMPARE(int(shown.wizard.browser.opened.size()), opened);
        if (opened) {
            QCOMPARE(shown.wizard.browser.opened[0],
                     QUrl("https://support.tarvel.example/displays"));
        }
    }

    void handCursorOnlyOverTheLink() {
        SKIP_CURSOR_UNDER_WINE();
        ShownPage shown(149);
        moveTo(shown.page.get(), centreOf(shown.link));
        QCOMPARE(shown.page->cursor().shape(), Qt::PointingHandCursor);
        moveTo(shown.page.get(), kAway);
        QCOMPARE(shown.page->cursor().shape(), Qt::ArrowCursor);
    }

    // Straight from the link onto a text beside it, with no bare page in between: the
    // text must not keep showing the hand.
    void arrowComesBackOverTheTextBesideTheLink() {
        SKIP_CURSOR_UNDER_WINE();
        ShownPage shown(149);
        moveTo(shown.page.get(), centreOf(shown.link));
        QCOMPARE(shown.page->cursor().shape(), Qt::PointingHandCursor);
        QWidget* text = shown.page->control(1039);
        moveTo(shown.page.get(), centreOf(text));
        QCOMPARE(text->cursor().shape(), Qt::ArrowCursor);

        WizardHarness wizard;
        tarvel::CABOUTDLG about(wizard.config.links, wizard.browser, nullptr);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        moveTo(&about, centreOf(about.control(tarvel::kLinkLabelId)));
        QWidget* legalLine = about.control(1027);
        moveTo(&about, centreOf(legalLine));
        QCOMPARE(legalLine->cursor().shape(), Qt::ArrowCursor);
    }

    void hiddenLinkDoesNotReact() {
        ShownPage shown(153);
        QVERIFY(shown.link->isHidden());
        const QPoint over = centreOf(shown.link);
        moveTo(shown.page.get(), over);
        QCOMPARE(shown.page->cursor().shape(), Qt::ArrowCursor);
        press(shown.page.get(), over);
        release(shown.page.get(), over);
        QVERIFY(shown.wizard.browser.opened.empty());
    }

    // Whatever the label shows is opened only if it is a web address.
    void linkThatIsNoWebAddressIsIgnored() {
        ShownPage shown(149);
        shown.page->setControlText(tarvel::kLinkLabelId, "cmd.exe /c del *");
        press(shown.page.get(), centreOf(shown.link));
        release(shown.page.get(), centreOf(shown.link));
        QVERIFY(shown.wizard.browser.opened.empty());
    }

    void webAddressesAreRecognised_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://www.tarvel-displays.example/" << true;
        QTest::newRow("https with path") << "https://tarvel.example/support/" << true;
        QTest::newRow("upper-case scheme, blanks") << "  HTTP://TARVEL.EXAMPLE " << true;
        QTest::newRow("no scheme") << "www.tarvel-displays.example" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("program") << "C:\\Windows\\System32\\calc.exe" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "http://" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webAddressesAreRecognised() {
        QFETCH(QString, text);
        QFETCH(bool, opens);
        QCOMPARE(tarvel::webAddressOf(text).has_value(), opens);
    }

    // The about box opens the configured address, scheme included, on any release over
    // its label, wherever the press was.
    void aboutLinkOpensOnReleaseOverIt() {
        WizardHarness wizard;
        wizard.config.links.productUrl = "https://www.tarvel.example/products";
        tarvel::CABOUTDLG about(wizard.config.links, wizard.browser, nullptr);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        QWidget* link = about.control(tarvel::kLinkLabelId);
        QCOMPARE(about.controlText(tarvel::kLinkLabelId), QString("www.tarvel.example/products"));
        press(&about, kAway);
        release(&about, centreOf(link));
        QCOMPARE(int(wizard.browser.opened.size()), 1);
        QCOMPARE(wizard.browser.opened[0], QUrl("https://www.tarvel.example/products"));
        press(&about, centreOf(link));
        release(&about, kAway);
        QCOMPARE(int(wizard.browser.opened.size()), 1);
        SKIP_CURSOR_UNDER_WINE();
        moveTo(&about, centreOf(link));
        QCOMPARE(about.cursor().shape(), Qt::PointingHandCursor);
    }
};

QTEST_MAIN(ChromeLinkTest)
#include "chrome_link_test.moc"
