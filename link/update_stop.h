#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "link/port/clock.h"
#include "link/port/serial_port.h"

namespace tarvel {

// A request, from another thread, to stop an update between two frames. Until the
// display's flash is first changed (the erase, or the first write) a request stops the
// update with the display unchanged; from then on an ordinary request is refused, since
// stopping would leave the display without firmware, and only an insistent one stops it.
class UpdateStop {
  public:
    // Any thread. True when the update will stop with the flash untouched; false when the
    // flash is already being changed (nothing is requested then).
    bool requestBeforeFlash();
    // Any thread. Stops at the next frame, whatever the flash holds by then.
    void requestNow();

    // The engine's thread, just before the first frame that changes the flash: false when
    // a stop came first and that frame must not be sent.
    bool beginFlashChange();
    // The engine's thread, once the display holds the whole new content: from now on a
    // request stops at once again, as nothing is at stake.
    void endFlashChange();

    bool stopRequested() const;
    bool flashChanging() const;
    bool flashWritten() const;
    // Waits for the given real time, or less when a stop is requested meanwhile.
    void waitUnlessStopped(std::chrono::microseconds duration) const;

  private:
    enum State : int {
        Running,
        StopRequested,
        Flashing,
        StopWhileFlashing,
        Written,
        StopWhenWritten
    };
    void set(State state);

    std::atomic<int> state_{Running};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};

// Ports whose frames stop when a stop is requested: from then on a write sends nothing,
// a read returns at once with no answer and an open fails, so that whatever runs (the
// discovery, a sequence) reaches its ending at once and closes the port.
class StoppablePortOpener final : public PortOpenerDecorator {
  public:
    StoppablePortOpener(PortOpener& inner, const UpdateStop& stop)
        : PortOpenerDecorator(inner), stop_(stop) {}
    OpenResult open(const std::string& portName, Clock& clock) override;

  private:
    std::unique_ptr<SerialPort> wrap(std::unique_ptr<SerialPort> opened,
                                     const std::string& portName, Clock& clock) override;
    const UpdateStop& stop_;
};

// A clock whose pauses end early when a stop is requested.
class StoppableClock final : public ClockDecorator {
  public:
    StoppableClock(Clock& inner, const UpdateStop& stop) : ClockDecorator(inner), stop_(stop) {}
    void sleep(Millis duration) override;

  private:
    const UpdateStop& stop_;
};

}  // namespace tarvel
