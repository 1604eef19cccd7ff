// Drives tarvel-updater through its widgets, for the end-to-end run under Wine: linked
// into a build of the wizard's own main() (tarvel-updater-driven.exe), it starts with the
// application object and, on a timer, acts on the page on top as a technician would:
// on page 1 it picks the COM port TARVEL_DRIVE_PORT from the port list with the arrow
// keys, then presses Next through power, cable and the search, Next on the ready page,
// waits through the update, and presses Exit on whatever page the wizard ends on. The
// image comes from the settings in the registry, as on a technician's machine.
//
// The pages it passed and the texts of the last one go to the file TARVEL_DRIVE_REPORT,
// one line each; its last line ends in "ended on <dialog id>".
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <vector>

#include "wizard/dialog_ids.h"
#include "wizard/wizard_frame.h"

namespace {

using tarvel::WizardFramePage;
using tarvel::WizardPage;

constexpr int kPortList = 1048;
constexpr int kTickMs = 100;
constexpr qint64 kGiveUpMs = 180000;
constexpr qint64 kStuckMs = 15000;

class Driver : public QObject {
  public:
    Driver() {
        report_.setFileName(qEnvironmentVariable("TARVEL_DRIVE_REPORT"));
        report_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
        port_ = qEnvironmentVariableIntValue("TARVEL_DRIVE_PORT");
        elapsed_.start();
        connect(&timer_, &QTimer::timeout, this, &Driver::tick);
        timer_.start(kTickMs);
    }

  private:
    void say(const QString& line) {
        QTextStream(&report_) << line << '\n';
        report_.flush();
    }

    void sayOnce(const QString& line) {
        if (line == lastSaid_) return;
        lastSaid_ = line;
        say(line);
    }

    // A window by its title and texts, for the report.
    static QString describe(QWidget& window) {
        QStringList texts{window.windowTitle()};
        for (QLabel* label : window.findChildren<QLabel*>())
            if (!label->text().isEmpty()) texts << label->text();
        return QString("window: %1").arg(texts.join(" | ").replace('\n', ' '));
    }

    static WizardFramePage* frame() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<WizardFramePage*>(window); f && f->isVisible()) return f;
        }
        return nullptr;
    }

    void tick() {
        WizardFramePage* f = frame();
        // The search box runs modally over the cable page: wait for its outcome.
        QWidget* modal = QApplication::activeModalWidget();
        WizardPage* page = f ? f->currentPage() : nullptr;
        if (elapsed_.elapsed() > kGiveUpMs && page) return end(page, "gave up waiting");
        if (modal && modal != page && modal != f) return sayOnce(describe(*modal));
        if (!page || !page->isVisible()) return;
        const int id = page->dialogId();
        if (id != lastSeen_) {
            lastSeen_ = id;
            arrived_.start();
            say(QString("page %1").arg(id));
        } else if (arrived_.elapsed() > kStuckMs && id != tarvel::kUpdatingPageId) {
            // Still here long after Next: show how the screen looks, once per page.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    sayOnce(QString("stuck on %1: %2 %3")
                                .arg(id)
                                .arg(w->metaObject()->className(), describe(*w)));
        }
        switch (id) {
            case tarvel::kConfigurationPageId:
                if (!pickPort(*page)) return end(page, "no such port in the list");
                return next(*page);
            case tarvel::kPowerPageId:
            case tarvel::kCablePageId:
            case tarvel::kReadyPageId:
                return next(*page);
            case tarvel::kUpdatingPageId:
                return;  // the update runs
            default:
                return end(page, "done");
        }
    }

    bool pickPort(WizardPage& page) {
        auto* ports = page.controlAs<QComboBox>(kPortList);
        if (!ports || port_ >= ports->count()) return false;
        ports->setFocus();
        for (int step = 0; step < ports->count() && ports->currentIndex() != port_; ++step)
            QTest::keyClick(ports, ports->currentIndex() < port_ ? Qt::Key_Down : Qt::Key_Up);
        return ports->currentIndex() == port_;
    }

    void next(WizardPage& page) {
        // One press per page: the page may take a moment to move on.
        if (pressed_ == page.dialogId()) return;
        pressed_ = page.dialogId();
        QTest::mouseClick(page.nextButton(), Qt::LeftButton);
    }

    void end(WizardPage* page, const QString& why) {
        timer_.stop();
        say(describe(*page));
        say(QString("%1; ended on %2").arg(why).arg(page->dialogId()));
        QTest::mouseClick(page->exitButton(), Qt::LeftButton);
    }

    QFile report_;
    QString lastSaid_;
    int port_ = 0;
    int lastSeen_ = 0;
    int pressed_ = 0;
    QElapsedTimer elapsed_;
    QElapsedTimer arrived_;
    QTimer timer_;
};

void startDriver() {
    auto* driver = new Driver;
    driver->setParent(QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
