#include "cli/station_watch.h"

#include <filesystem>

#ifdef __linux__
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace tarvel::cli {

PortWatch::PortWatch(const std::vector<std::string>& folders) {
#ifdef __linux__
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    const std::uint32_t events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
    for (const std::string& folder : folders)
        if (!folder.empty()) inotify_add_watch(fd_, folder.c_str(), events);
    reader_ = std::thread([this] { readEvents(); });
#else
    (void)folders;
#endif
}

PortWatch::~PortWatch() {
    ending_ = true;
    if (reader_.joinable()) reader_.join();
#ifdef __linux__
    if (fd_ >= 0) ::close(fd_);
#endif
}

void PortWatch::readEvents() {
#ifdef __linux__
    alignas(inotify_event) char buffer[4096];
    while (!ending_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;  // a short timeout lets the destructor end it
        bool any = false;
        while (::read(fd_, buffer, sizeof buffer) > 0) any = true;
        if (!any) continue;
        std::lock_guard lock(mutex_);
        ++changes_;
        changed_.notify_all();
    }
#endif
}

std::uint64_t PortWatch::changes() const {
    std::lock_guard lock(mutex_);
    return changes_;
}

void PortWatch::waitForChange(std::uint64_t& seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return changes_ != seen; });
    seen = changes_;
}

void PortWatch::wakeAll() {
    std::lock_guard lock(mutex_);
    ++changes_;
    changed_.notify_all();
}

std::string watchedFolderOf(const std::string& device) {
    if (device.starts_with("tcp://")) return {};
    const std::filesystem::path folder = std::filesystem::path(device).parent_path();
    return folder.empty() ? "." : folder.string();
}

bool devicePresent(const std::string& device) {
    if (device.starts_with("tcp://")) return true;
#ifdef _WIN32
    return true;  // a COM port is tried by opening it
#else
    std::error_code error;
    return std::filesystem::exists(device, error);
#endif
}

}  // namespace tarvel::cli
