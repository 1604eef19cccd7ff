#include "pages/discovery_box.h"

#include <qdrawutil.h>
#include <QCloseEvent>
#include <QPainter>
#include <QProgressBar>
#include <functional>

#include "link/discovery.h"
#include "wizard/page_transitions.h"

namespace tarvel {

namespace {
constexpr int kProgressBar = 1044;
constexpr Qt::WindowFlags kBoxFlags = Qt::Dialog | Qt::FramelessWindowHint;

// Hands the engine's progress straight to the box, on the box's own thread.
class DirectProgress final : public EngineObserver {
  public:
    explicit DirectProgress(std::function<void(int, int)> show) : show_(std::move(show)) {}
    void onProgress(int position, int maximum) override { show_(position, maximum); }

  private:
    std::function<void(int, int)> show_;
};
}  // namespace

CProcessbox::CProcessbox(UpdateSession& session, PortOpener& opener, Clock& clock, QWidget* parent)
    : DialogWindow(kDiscoveryBoxId, parent, kBoxFlags),
      session_(session),
      opener_(opener),
      clock_(clock) {
    if (QWidget* bar = control(kProgressBar)) bar->setAccessibleName("Looking for Display");
    observer_.deliverProgress(
        this, [this](int position, int maximum) { showProgress(position, maximum); });
}

CProcessbox::~CProcessbox() {
    thread_.join();
}

int CProcessbox::run() {
    // Opened here first, so that the bar has the search's range from the box's first
    // moment; the search opens it again on its own thread, which changes nothing.
    DirectProgress opening([this](int position, int maximum) { showProgress(position, maximum); });
    Discovery(session_, opener_, clock_, opening).open();
    const bool started = thread_.start([this] {
        const int result = Discovery(session_, opener_, clock_, observer_).run();
        // The thread's last act: the box itself ends on the user-interface thread.
        QMetaObject::invokeMethod(
            this, [this, result] { done(result); }, Qt::QueuedConnection);
    });
    // Without a thread no port was looked at: no display was found.
    if (!started) return DiscoveryNotFound;
    const int result = exec();
    thread_.join();
    return result;
}

// A captionless popup still reads as a window over the page: a thin raised edge, light
// above and left, dark below and right, in the system's colours.
void CProcessbox::paintEvent(QPaintEvent* event) {
    DialogWindow::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}

void CProcessbox::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void CProcessbox::showProgress(int position, int maximum) {
    auto* bar = controlAs<QProgressBar>(kProgressBar);
    if (!bar) return;
    if (bar->maximum() != maximum) bar->setRange(0, maximum);
    bar->setValue(position);
}

}  // namespace tarvel
