#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

#include "link/port/clock.h"

namespace tarvel::pages {

// A wait the display can observe on its line, run by the event loop instead of blocking
// it: a precise single-shot timer that ends only once the clock says the protocol time has
// passed. Qt's precise timers can still fire a millisecond early on some platforms, and
// coarse ones up to 5 % early, so an early tick re-arms the timer for what is left.
// Starting it again restarts it; stopping it (or destroying it) drops the routine.
class DisplayWait : public QObject {
    Q_OBJECT
  public:
    explicit DisplayWait(const Clock& clock, QObject* parent = nullptr);

    void start(Millis duration, std::function<void()> then);
    void stop();
    bool isActive() const { return timer_.isActive(); }

  private:
    int msLeftRoundedUp() const;
    void endOrRearm();

    const Clock& clock_;
    QTimer timer_;
    Clock::TimePoint endsAt_;
    std::function<void()> then_;
};

}  // namespace tarvel::pages
