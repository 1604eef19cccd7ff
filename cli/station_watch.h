#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvel::cli {

// Wakes whoever waits for a port when an entry of a watched folder comes or goes (a USB
// adapter's device node in /dev, a link in /dev/serial/by-id): inotify on Linux. Where
// there is none (Windows), nothing wakes the waiters early and they poll at their timeout.
class PortWatch {
  public:
    explicit PortWatch(const std::vector<std::string>& folders);
    ~PortWatch();
    PortWatch(const PortWatch&) = delete;
    PortWatch& operator=(const PortWatch&) = delete;

    // Whether changes are seen as they happen (otherwise the ports are polled).
    bool notifies() const { return fd_ >= 0; }
    std::uint64_t changes() const;
    // Until the count of changes is no longer seen, or the timeout; seen becomes the count.
    void waitForChange(std::uint64_t& seen, std::chrono::milliseconds timeout);
    // Wakes every waiter now (the station is stopping).
    void wakeAll();

  private:
    void readEvents();

    int fd_ = -1;
    std::atomic<bool> ending_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t changes_ = 0;
    std::thread reader_;
};

// The folder whose entries tell whether this device is there: its own folder; none for a
// TCP address.
std::string watchedFolderOf(const std::string& device);

// Whether a port's device is there to be opened; a TCP address always is (whether it
// answers is discovery's to find).
bool devicePresent(const std::string& device);

}  // namespace tarvel::cli
