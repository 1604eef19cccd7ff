// The look through the process table that every open of a serial device makes, timed on
// this machine as it is: a fresh look for one device (each reopen), one shared look (the
// first opens of a search), a lookup in that look, and the whole checked open and close
// through the system's opener, each against the bare open and close of the device.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <dirent.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "link/port/port_state.h"
#include "link/port/system_port_opener.h"

namespace {
using namespace tarvel;
using Clock = std::chrono::steady_clock;

// Mean microseconds per call over `rounds` calls.
double perCall(int rounds, const std::function<void()>& call) {
    call();  // warm the caches once
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i) call();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

int processCount() {
    int count = 0;
    DIR* table = ::opendir("/proc");
    while (const dirent* entry = table ? ::readdir(table) : nullptr)
        if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9') ++count;
    if (table) ::closedir(table);
    return count;
}
}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    ::close(slave);
    const std::string device = name;
    const HostFiles files;

    const double bare = perCall(rounds, [&] {
        const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ::close(fd);
    });
    const double fresh = perCall(rounds, [&] { queryPortState(device, files); });
    const double shared = perCall(rounds, [&] { DeviceHolders::look(files); });
    const DeviceHolders holders = DeviceHolders::look(files);
    const double lookup = perCall(rounds, [&] { queryPortState(device, files, &holders); });
    SystemClock clock;
    const double checkedOpen =
        perCall(rounds,
                [&] {
                    SystemPortOpener opener(PortResolver({{1, device}}));
                    opener.open("\\\\.\\COM1", clock);  // first open: the shared look
                    opener.open("\\\\.\\COM1", clock);  // reopen: a fresh look
                }) /
        2;

    std::printf("processes on this machine: %d, %d rounds\n", processCount(), rounds);
    std::printf("bare open and close:            %9.1f us\n", bare);
    std::printf("fresh look for one device:      %9.1f us  (%.1f x bare)\n", fresh, fresh / bare);
    std::printf("shared look, every device:      %9.1f us  (%.1f x bare)\n", shared, shared / bare);
    std::printf("query within the shared look:   %9.1f us  (%.1f x bare)\n", lookup, lookup / bare);
    std::printf("checked open and close, mean:   %9.1f us  (%.1f x bare)\n", checkedOpen,
                checkedOpen / bare);
    ::close(master);
    return 0;
}
