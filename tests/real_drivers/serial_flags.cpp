// serial-flags DEVICE: prints what the serial core reports for DEVICE (TIOCGSERIAL), so the
// real-driver guest can tell whether a program left the port's flags as it found them.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: serial-flags DEVICE\n");
        return 2;
    }
    // Non-blocking, so that a line without carrier does not hold the open.
    int fd = ::open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "serial-flags: %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    serial_struct info{};
    int status = ::ioctl(fd, TIOCGSERIAL, &info);
    int error = errno;
    ::close(fd);
    if (status != 0) {
        std::fprintf(stderr, "serial-flags: TIOCGSERIAL on %s: %s\n", argv[1],
                     std::strerror(error));
        return 1;
    }
    std::printf("type=%d flags=0x%08x low_latency=%d\n", info.type,
                static_cast<unsigned>(info.flags), (info.flags & ASYNC_LOW_LATENCY) ? 1 : 0);
    return 0;
}
