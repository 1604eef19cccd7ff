#include "sim/pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace tarvel::sim {
namespace {

std::uint32_t baudOf(speed_t speed) {
    struct Rate {
        speed_t code;
        std::uint32_t baud;
    };
    static constexpr Rate rates[] = {{B1200, 1200},   {B2400, 2400},     {B4800, 4800},
                                     {B9600, 9600},   {B19200, 19200},   {B38400, 38400},
                                     {B57600, 57600}, {B115200, 115200}, {B230400, 230400}};
    for (const Rate& r : rates)
        if (r.code == speed) return r.baud;
    return 0;
}

// A stale symlink (left by an earlier run) is replaced; any other file is left alone.
std::string makeLink(const std::filesystem::path& link, const std::string& target) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(link, ec);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_symlink(status))
            return link.string() + " exists and is not a symlink; not replacing it";
        std::filesystem::remove(link, ec);
    }
    std::filesystem::create_symlink(target, link, ec);
    if (ec) return "cannot link " + link.string() + ": " + ec.message();
    return {};
}

}  // namespace

PtyLine::OpenResult PtyLine::open(const std::optional<std::filesystem::path>& linkPath) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return {nullptr, systemError("posix_openpt")};
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        std::string error = systemError("pty setup");
        ::close(master);
        return {nullptr, error};
    }
    // Raw from the start: otherwise the line discipline echoes the display's first answers
    // back to it before the host has set its own mode.
    termios tio{};
    if (tcgetattr(master, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(master, TCSANOW, &tio);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    std::unique_ptr<PtyLine> line(new PtyLine(master, name));
    if (linkPath) {
        std::string error = makeLink(*linkPath, line->slavePath_);
        if (!error.empty()) return {nullptr, error};
        line->linkPath_ = linkPath;
    }
    return {std::move(line), {}};
}

PtyLine::~PtyLine() {
    hangUp();
}

void PtyLine::removeLink() {
    if (!linkPath_) return;
    std::error_code ec;
    if (std::filesystem::read_symlink(*linkPath_, ec) == slavePath_)
        std::filesystem::remove(*linkPath_, ec);
    linkPath_.reset();
}

// Closing the master hangs up the host's end and removes the slave device.
void PtyLine::hangUp() {
    removeLink();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

// While no host holds the slave open the master reports hang-up at once; bytes the host
// wrote just before closing still count.
bool PtyLine::hostPresent() const {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return !(p.revents & POLLHUP) || (p.revents & POLLIN);
}

int PtyLine::waitDescriptor() {
    return hostPresent() ? master_ : -1;
}

void PtyLine::readAvailable(std::vector<std::uint8_t>& out) {
    std::uint8_t buffer[4096];
    for (;;) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            out.insert(out.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return;  // EAGAIN: nothing more now; EIO: the host has closed its end
    }
}

std::uint32_t PtyLine::hostBaud() const {
    termios tio{};
    if (tcgetattr(master_, &tio) != 0) return 0;
    return baudOf(cfgetospeed(&tio));
}

void PtyLine::send(std::span<const std::uint8_t> bytes) {
    if (!hostPresent()) return;  // nobody listening: lost on the wire
    while (!bytes.empty()) {
        ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the host does not read: the rest is lost, as on a wire
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

}  // namespace tarvel::sim
