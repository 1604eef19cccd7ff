#pragma once
#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/update_session.h"
#include "pages/engine_thread.h"
#include "pages/queued_observer.h"
#include "wizard/dialog_window.h"

namespace tarvel {

// The "Looking for Display..." box (dialog 152): runs discovery modally and ends with its
// result, 1 found or 3 not found. Discovery runs on a thread of its own, so the box keeps
// repainting and its bar moves while the ports are probed; the frames and pauses are the
// engine's, in their order. Neither Escape, Enter nor the close box ends it.
class CProcessbox : public DialogWindow {
    Q_OBJECT
  public:
    CProcessbox(UpdateSession& session, PortOpener& opener, Clock& clock, QWidget* parent);
    ~CProcessbox() override;

    // Shows the box modally until discovery has ended; returns its result.
    int run();

  protected:
    void reject() override {}
    void accept() override {}
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void showProgress(int position, int maximum);

    UpdateSession& session_;
    PortOpener& opener_;
    Clock& clock_;
    pages::QueuedObserver observer_;
    pages::EngineThread thread_;
};

}  // namespace tarvel
