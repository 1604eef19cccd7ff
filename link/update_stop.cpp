#include "link/update_stop.h"

namespace tarvel {

bool UpdateStop::requestBeforeFlash() {
    int expected = Running;
    if (state_.compare_exchange_strong(expected, StopRequested)) {
        set(StopRequested);
        return true;
    }
    expected = Written;
    if (state_.compare_exchange_strong(expected, StopWhenWritten)) {
        set(StopWhenWritten);
        return true;
    }
    return expected == StopRequested || expected == StopWhenWritten;
}

void UpdateStop::requestNow() {
    int expected = Running;
    if (state_.compare_exchange_strong(expected, StopRequested)) {
        set(StopRequested);
        return;
    }
    if (expected == Flashing) set(StopWhileFlashing);
}

void UpdateStop::endFlashChange() {
    int expected = Flashing;
    state_.compare_exchange_strong(expected, Written);
}

bool UpdateStop::beginFlashChange() {
    int expected = Running;
    return state_.compare_exchange_strong(expected, Flashing) || expected == Flashing;
}

bool UpdateStop::stopRequested() const {
    const int state = state_.load();
    return state == StopRequested || state == StopWhileFlashing || state == StopWhenWritten;
}

bool UpdateStop::flashWritten() const {
    const int state = state_.load();
    return state == Written || state == StopWhenWritten;
}

bool UpdateStop::flashChanging() const {
    const int state = state_.load();
    return state == Flashing || state == StopWhileFlashing;
}

void UpdateStop::waitUnlessStopped(std::chrono::microseconds duration) const {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, duration, [this] { return stopRequested(); });
}

void UpdateStop::set(State state) {
    {
        std::lock_guard lock(mutex_);
        state_.store(state);
    }
    changed_.notify_all();
}

namespace {

class StoppablePort final : public PortDecorator {
  public:
    StoppablePort(std::unique_ptr<SerialPort> inner, const UpdateStop& stop)
        : PortDecorator(std::move(inner)), stop_(stop) {}

    std::size_t write(std::span<const std::uint8_t> bytes) override {
        if (stop_.stopRequested()) return 0;
        return inner_->write(bytes);
    }
    ReadResult read(std::span<std::uint8_t> buffer) override {
        if (stop_.stopRequested()) return {false, 0};
        return inner_->read(buffer);
    }

  private:
    const UpdateStop& stop_;
};

}  // namespace

OpenResult StoppablePortOpener::open(const std::string& portName, Clock& clock) {
    if (stop_.stopRequested()) return {nullptr, OpenError::Other, portName + ": stopped"};
    return PortOpenerDecorator::open(portName, clock);
}

std::unique_ptr<SerialPort> StoppablePortOpener::wrap(std::unique_ptr<SerialPort> opened,
                                                      const std::string&, Clock&) {
    return std::make_unique<StoppablePort>(std::move(opened), stop_);
}

void StoppableClock::sleep(Millis duration) {
    if (stop_.stopRequested()) return;
    stop_.waitUnlessStopped(inner_.scaled(duration));
}

}  // namespace tarvel
