#include "link/port/serial_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "link/port/last_write.h"
#include "link/port/port_inventory.h"
#include "link/port/read_deadline.h"

#ifdef __linux__
#include <linux/serial.h>
#endif

namespace tarvel {

namespace {

struct RateCode {
    std::uint32_t baud;
    speed_t code;
};
constexpr std::array<RateCode, 8> kRates{{
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

std::optional<speed_t> speedCode(std::uint32_t baud) {
    for (const RateCode& rate : kRates) {
        if (rate.baud == baud) return rate.code;
    }
    return std::nullopt;
}

std::string systemMessage(int error) {
    return std::strerror(error);
}

OpenError openErrorFor(int error) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            return OpenError::NotFound;
        case EBUSY:
        case EWOULDBLOCK:
            return OpenError::Busy;
        case EACCES:
        case EPERM:
            return OpenError::PermissionDenied;
        default:
            return OpenError::Other;
    }
}

// Raw mode, so that binary frames pass unchanged: no echo, no line editing, no signal
// characters, no CR/LF translation, no XON/XOFF (0x11 and 0x13 occur inside frames) and
// no output processing. Hardware handshake stays as the port reported it.
void makeRaw8N1(termios& tio) {
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF | IXANY | INPCK);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    // Reads are timed with poll(): VMIN/VTIME count in 100 ms steps and cannot express
    // the port timeouts, so the driver returns whatever is there at once.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

// A USB serial adapter holds received bytes for up to its latency timer (16 ms by
// default) before passing them on, which adds to every block's acknowledgement. Drivers
// that know low-latency mode take the request; ptys and other drivers refuse it, and the
// link carries on as it is. Returns the flags as found when it changed them.
std::optional<int> askLowLatency(int fd) {
#ifdef __linux__
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0 || (info.flags & ASYNC_LOW_LATENCY))
        return std::nullopt;
    const int found = info.flags;
    info.flags |= ASYNC_LOW_LATENCY;
    if (::ioctl(fd, TIOCSSERIAL, &info) != 0) return std::nullopt;
    return found;
#else
    (void)fd;
    return std::nullopt;
#endif
}

void restoreLowLatency(int fd, int found) {
#ifdef __linux__
    serial_struct info{};
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0) return;
    info.flags = (info.flags & ~ASYNC_LOW_LATENCY) | (found & ASYNC_LOW_LATENCY);
    ::ioctl(fd, TIOCSSERIAL, &info);
#else
    (void)fd;
    (void)found;
#endif
}

std::uint32_t baudOf(const termios& settings) {
    const speed_t code = ::cfgetospeed(&settings);
    for (const RateCode& rate : kRates) {
        if (rate.code == code) return rate.baud;
    }
    return 9600;
}

// Waits for the driver's queue to run empty. Bounded, so that a line held up by its
// handshake cannot keep the port from closing; false when the bytes are still held then.
bool waitForEmptyQueue(int fd, std::uint32_t baud) {
#ifdef TIOCOUTQ
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000) +
                       std::chrono::milliseconds(std::int64_t{queued} * 10 * 1000 / baud);
    while (queued > 0 && std::chrono::steady_clock::now() < limit) {
        ::usleep(2000);
        if (::ioctl(fd, TIOCOUTQ, &queued) != 0) return true;
    }
    return queued <= 0;
#else
    (void)fd;
    (void)baud;
    return true;
#endif
}

// Lets the last frame leave at the rate it was written with before the settings as found
// (perhaps another rate) come back. tcdrain() waits for a UART's transmitter and for the
// adapters whose driver reports it; it would wait for ever on a line a handshake holds.
void drainOutput(int fd, const termios& current, const LastWrite& lastWrite) {
    const std::uint32_t baud = baudOf(current);
    if (!waitForEmptyQueue(fd, baud)) return;
    ::tcdrain(fd);
    lastWrite.waitUntilSent(baud);
}

class PosixSerialPort final : public StreamPort {
  public:
    PosixSerialPort(int fd, Clock& clock, const termios& found, std::unique_ptr<PortLockFile> lock)
        : fd_(fd), clock_(clock), found_(found), lock_(std::move(lock)) {
        foundSerialFlags_ = askLowLatency(fd_);
    }
    // The port goes back as it was found: line settings, low-latency flag and exclusive
    // flag (a pseudo-terminal keeps the latter after the last close, which would refuse
    // every later open by an ordinary user). The lock file goes last, after the close.
    ~PosixSerialPort() override {
        termios current{};
        if (::tcgetattr(fd_, &current) == 0) drainOutput(fd_, current, lastWrite_);
        ::tcsetattr(fd_, TCSANOW, &found_);
        if (foundSerialFlags_) restoreLowLatency(fd_, *foundSerialFlags_);
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    // The driver's queues have fixed sizes; any request is fine.
    bool setQueueSizes(std::size_t, std::size_t) override { return true; }

    bool setLine(std::uint32_t baudRate) override {
        const auto code = speedCode(baudRate);
        termios tio{};
        if (!code || ::tcgetattr(fd_, &tio) != 0) return false;
        makeRaw8N1(tio);
        if (::cfsetispeed(&tio, *code) != 0 || ::cfsetospeed(&tio, *code) != 0) return false;
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
        // tcsetattr succeeds if any one change took: read back the rate.
        termios applied{};
        return ::tcgetattr(fd_, &applied) == 0 && ::cfgetospeed(&applied) == *code;
    }

    bool purge() override { return ::tcflush(fd_, TCIOFLUSH) == 0; }

    std::size_t write(std::span<const std::uint8_t> bytes) override;
    ReadResult read(std::span<std::uint8_t> buffer) override;

  private:
    LineWait waitFor(short events, std::optional<std::chrono::microseconds> limit) const;

    int fd_;
    Clock& clock_;
    termios found_;
    std::unique_ptr<PortLockFile> lock_;
    std::optional<int> foundSerialFlags_;
    LastWrite lastWrite_;
};

LineWait PosixSerialPort::waitFor(short events,
                                  std::optional<std::chrono::microseconds> limit) const {
    pollfd entry{fd_, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, pollMilliseconds(limit));
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return LineWait::Failed;
    if (ready == 0) return LineWait::TimedOut;
    if (entry.revents & events) return LineWait::Ready;
    // POLLHUP or POLLERR without data: the other end went away.
    return LineWait::Failed;
}

ReadResult PosixSerialPort::read(std::span<std::uint8_t> buffer) {
    return readStream(
        timeouts_, buffer, clock_, [this](auto limit) { return waitFor(POLLIN, limit); },
        [this](std::span<std::uint8_t> into) -> long {
            const ssize_t got = ::read(fd_, into.data(), into.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
            // Readable but nothing to read is a hang-up, as is EIO from a closed pty master.
            return got <= 0 ? -1 : got;
        });
}

std::size_t PosixSerialPort::write(std::span<const std::uint8_t> bytes) {
    const std::size_t written = writeStream(
        timeouts_, bytes, clock_, [this](auto limit) { return waitFor(POLLOUT, limit); },
        [this](std::span<const std::uint8_t> from) -> long {
            const ssize_t put = ::write(fd_, from.data(), from.size());
            if (put < 0 && errno != EAGAIN && errno != EINTR) return -1;
            return put < 0 ? 0 : put;
        });
    lastWrite_.handedOver(written);
    return written;
}

// A port the system keeps us out of (another program's flock(), or the exclusive flag a
// program set with TIOCEXCL): who holds it, when a look through the processes finds one.
OpenResult heldPort(const std::string& devicePath, const HostFiles& files, bool exclusiveFlag) {
    PortState state = queryPortState(devicePath, files);
    if (state.condition == PortCondition::Busy) {
        OpenResult busy = OpenResult::failed(OpenError::Busy, devicePath, state.reason);
        busy.state = std::move(state);
        return busy;
    }
    if (!exclusiveFlag)
        return OpenResult::failed(OpenError::Busy, devicePath, "in use by another program");
    // The flag outlives the program that set it (a pty keeps it while its master is open);
    // only root can open the port then, and a run as root clears the flag when it closes.
    return OpenResult::failed(
        OpenError::Busy, devicePath,
        "marked exclusive (TIOCEXCL), but no program holds it: one that ended left "
        "it so; a run as root clears the mark");
}

}  // namespace

OpenResult openPosixPort(const std::string& devicePath, Clock& clock, const HostFiles& files) {
    // Not inherited: a program the tool starts (--on-result) would keep the port, its lock
    // and its exclusive mark from every later open while it runs.
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == EBUSY) return heldPort(devicePath, files, true);
        return OpenResult::failed(openErrorFor(error), devicePath, systemMessage(error));
    }
    auto fail = [&](OpenError error, const std::string& what) {
        ::close(fd);
        return OpenResult::failed(error, devicePath, what);
    };
    // TIOCGSERIAL reports no UART type for every USB adapter and cdc-acm device too, so
    // only the serial core's own record of the slot tells an empty one. It comes before
    // tcgetattr(): the serial core fails every ioctl on an empty slot with EIO.
    if (!describeDevice(devicePath, files).present)
        return fail(OpenError::Absent, "no serial hardware behind this port");
    termios found{};
    if (::tcgetattr(fd, &found) != 0) return fail(OpenError::Other, "not a serial device");
    // The open is exclusive. TIOCEXCL keeps other users out, but root bypasses it, so the
    // advisory lock is what makes a second open fail for every user (as serial tools
    // that honour flock() expect). The lock comes first: an open that finds the port held
    // must leave the holder's exclusive flag alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return heldPort(devicePath, files, false);
        return OpenResult::failed(openErrorFor(error), devicePath, systemMessage(error));
    }
    PortLockFile::Outcome lock = PortLockFile::acquire(devicePath, files);
    if (lock.busy) {
        OpenResult busy = fail(OpenError::Busy, lock.busy->reason);
        busy.state = std::move(lock.busy);
        return busy;
    }
    // From here on the port object puts everything back.
    auto port = std::make_unique<PosixSerialPort>(fd, clock, found, std::move(lock.lock));
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        const int error = errno;
        return OpenResult::failed(openErrorFor(error), devicePath, systemMessage(error));
    }
    return OpenResult{std::move(port), OpenError::None, {}};
}

}  // namespace tarvel
