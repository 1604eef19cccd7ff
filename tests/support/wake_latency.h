#pragma once
// How late this machine wakes a sleeping thread while a test runs. A gap measured where
// bytes are read (the simulated display's arrival stamps) shrinks by as much as the reader
// was woken late for the first of its two ends; on a loaded machine that lateness is what a
// thread here sees too, so it is the allowance such a lower bound needs, measured in the
// same run instead of guessed.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace tarvel::test {

class WakeLatencyProbe {
  public:
    WakeLatencyProbe()
        : thread_([this] {
              using namespace std::chrono;
              while (!done_) {
                  const auto asked = steady_clock::now() + milliseconds(1);
                  std::this_thread::sleep_until(asked);
                  const double lateMs =
                      duration<double, std::milli>(steady_clock::now() - asked).count();
                  largestMs_ = std::max(largestMs_.load(), lateMs);
              }
          }) {}
    ~WakeLatencyProbe() { stop(); }
    WakeLatencyProbe(const WakeLatencyProbe&) = delete;
    WakeLatencyProbe& operator=(const WakeLatencyProbe&) = delete;

    // Stops probing; the largest lateness seen, in real milliseconds.
    double stop() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return largestMs_;
    }

  private:
    std::atomic<bool> done_{false};
    std::atomic<double> largestMs_{0};
    std::thread thread_;
};

}  // namespace tarvel::test
