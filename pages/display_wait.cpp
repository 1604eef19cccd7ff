#include "pages/display_wait.h"

#include <algorithm>
#include <utility>

namespace tarvel::pages {

DisplayWait::DisplayWait(const Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { endOrRearm(); });
}

void DisplayWait::start(Millis duration, std::function<void()> then) {
    endsAt_ = clock_.now() + clock_.scaled(duration);
    then_ = std::move(then);
    timer_.start(msLeftRoundedUp());
}

void DisplayWait::stop() {
    timer_.stop();
    then_ = nullptr;
}

int DisplayWait::msLeftRoundedUp() const {
    const auto left = std::chrono::ceil<Millis>(endsAt_ - clock_.now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void DisplayWait::endOrRearm() {
    if (clock_.now() < endsAt_) {
        timer_.start(std::max(1, msLeftRoundedUp()));
        return;
    }
    // The routine may start this wait again or destroy its owner: take it out first.
    if (auto then = std::exchange(then_, nullptr)) then();
}

}  // namespace tarvel::pages
