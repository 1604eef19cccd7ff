#pragma once
#include <chrono>
#include <cstdint>

namespace tarvel {

using Millis = std::chrono::milliseconds;

// Every protocol pause and every port timeout goes through a Clock. Production uses
// SystemClock with scale 1, which waits exactly the specified milliseconds; tests use
// a smaller scale to compress pauses and timeouts together.
class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // A protocol pause of the given length.
    virtual void sleep(Millis duration) = 0;
    // How long a protocol time of the given length really lasts.
    virtual std::chrono::microseconds scaled(Millis duration) const = 0;
};

// A Clock that adds to another: its time, scale and pauses are the inner clock's unless
// the decorator overrides them.
class ClockDecorator : public Clock {
  public:
    explicit ClockDecorator(Clock& inner) : inner_(inner) {}
    TimePoint now() const override { return inner_.now(); }
    void sleep(Millis duration) override { inner_.sleep(duration); }
    std::chrono::microseconds scaled(Millis duration) const override {
        return inner_.scaled(duration);
    }

  protected:
    Clock& inner_;
};

// Told of each pause a PauseCountingClock takes, as it begins and as it ends.
class PauseListener {
  public:
    virtual ~PauseListener() = default;
    // length: how long the pause really lasts on the inner clock.
    virtual void pauseBegins(std::chrono::microseconds length) = 0;
    virtual void pauseEnds() = 0;
};

// A Clock that adds up the protocol pauses asked of it and, given a listener, tells it of
// each one as it begins and ends.
class PauseCountingClock final : public ClockDecorator {
  public:
    explicit PauseCountingClock(Clock& inner, PauseListener* listener = nullptr)
        : ClockDecorator(inner), listener_(listener) {}
    void sleep(Millis duration) override;
    // The protocol time paused so far, in milliseconds; read it from the pausing thread or
    // after the pauses are over.
    double pausedMs() const { return pausedMs_; }

  private:
    PauseListener* listener_;
    double pausedMs_ = 0;
};

class SystemClock final : public Clock {
  public:
    explicit SystemClock(double scale = 1.0) : scale_(scale) {}
    TimePoint now() const override;
    void sleep(Millis duration) override;
    std::chrono::microseconds scaled(Millis duration) const override;
    double scale() const { return scale_; }

  private:
    double scale_;
};

}  // namespace tarvel
