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
