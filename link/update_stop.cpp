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

class StoppablePort final : public SerialPort {
  public:
    StoppablePort(std::unique_ptr<SerialPort> inner, const UpdateStop& stop)
        : inner_(std::move(inner)), stop_(stop) {}

    bool setQueueSizes(std::size_t input, std::size_t output) override {
        return inner_->setQueueSizes(input, output);
    }
    bool setLine(std::uint32_t baudRate) override { return inner_->setLine(baudRate); }
    bool getTimeouts(SerialTimeouts& out) override { return inner_->getTimeouts(out); }
    bool setTimeouts(const SerialTimeouts& timeouts) override {
        return inner_->setTimeouts(timeouts);
    }
    bool purge() override { return inner_->purge(); }
    std::size_t write(std::span<const std::uint8_t> bytes) override {
        if (stop_.stopRequested()) return 0;
        return inner_->write(bytes);
    }
    ReadResult read(std::span<std::uint8_t> buffer) override {
        if (stop_.stopRequested()) return {false, 0};
        return inner_->read(buffer);
    }

  private:
    std::unique_ptr<SerialPort> inner_;
    const UpdateStop& stop_;
};

}  // namespace

OpenResult StoppablePortOpener::open(const std::string& portName, Clock& clock) {
    if (stop_.stopRequested()) return {nullptr, OpenError::Other, portName + ": stopped"};
    OpenResult opened = inner_.open(portName, clock);
    if (opened.port) opened.port = std::make_unique<StoppablePort>(std::move(opened.port), stop_);
    return opened;
}

void StoppableClock::sleep(Millis duration) {
    if (stop_.stopRequested()) return;
    stop_.waitUnlessStopped(inner_.scaled(duration));
}

}  // namespace tarvel
