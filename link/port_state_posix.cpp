#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "link/port_state.h"
#include "link/serial_tcp.h"

namespace tarvel {
namespace fs = std::filesystem;
namespace {

constexpr const char* kConsoleList = "sys/class/tty/console/active";
constexpr const char* kConsoleTable = "proc/consoles";
constexpr const char* kLockPrefix = "LCK..";

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string trimmed(std::string text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(std::find_if_not(text.rbegin(), text.rend(), isSpace).base(), text.end());
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isSpace));
    return text;
}

std::optional<dev_t> deviceNumberOf(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return std::nullopt;
    return info.st_rdev;
}

// The consoles the kernel writes to: the names in console/active ("tty0 ttyS0") and the
// lines of /proc/consoles ("ttyS0  -W- (EC p a)    4:64"), which end with the device
// number. Names are relative to /dev.
std::vector<dev_t> consoleDevices(const HostFiles& files) {
    std::vector<dev_t> devices;
    const auto addName = [&devices](const std::string& name) {
        if (auto device = deviceNumberOf(fs::path("/dev") / name)) devices.push_back(*device);
    };
    std::istringstream active(readText(files.consoleRoot / kConsoleList));
    for (std::string name; active >> name;) addName(name);
    std::istringstream table(readText(files.consoleRoot / kConsoleTable));
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string name;
        if (!(fields >> name)) continue;
        addName(name);
        std::string last;
        for (std::string field; fields >> field;) last = field;
        unsigned major = 0;
        unsigned minor = 0;
        if (std::sscanf(last.c_str(), "%u:%u", &major, &minor) == 2)
            devices.push_back(makedev(major, minor));
    }
    return devices;
}

// The controlling terminal, from field 7 (tty_nr) of the process's stat line; the
// program name in field 2 may itself hold spaces and parentheses, so fields count from
// the last ')'.
std::optional<dev_t> ownTerminal(const HostFiles& files) {
    const std::string stat = readText(files.procDir / "self/stat");
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state;
    long parent = 0, group = 0, session = 0, terminal = 0;
    if (!(fields >> state >> parent >> group >> session >> terminal) || terminal == 0)
        return std::nullopt;
    const auto number = static_cast<unsigned long>(terminal);
    return makedev((number >> 8) & 0xFFF, (number & 0xFF) | ((number >> 12) & 0xFFF00));
}

std::optional<long> numberIn(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value <= 0) return std::nullopt;
    return value;
}

std::string programName(const HostFiles& files, long pid) {
    return trimmed(readText(files.procDir / std::to_string(pid) / "comm"));
}

bool isAlive(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether a descriptor's link (what /proc/PID/fd/N reads as) is the device: only links to
// a path in /dev are looked at further, so that the many sockets, pipes and files of a
// busy machine cost one readlink each.
bool descriptorIsDevice(int fdFolder, const char* name, dev_t device) {
    char target[64];
    const ssize_t length = ::readlinkat(fdFolder, name, target, sizeof target - 1);
    if (length < 5 || std::strncmp(target, "/dev/", 5) != 0) return false;
    struct stat info {};
    return ::fstatat(fdFolder, name, &info, 0) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == device;
}

bool processHolds(const fs::path& process, dev_t device) {
    DIR* folder = ::opendir((process / "fd").c_str());
    if (!folder) return false;
    bool holds = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        if ((holds = descriptorIsDevice(::dirfd(folder), entry->d_name, device))) break;
    }
    ::closedir(folder);
    return holds;
}

// As fuser finds it: another process with an open descriptor on the same device.
// Processes whose descriptors this user may not see are passed over.
std::optional<PortHolder> descriptorHolder(dev_t device, const HostFiles& files) {
    const long self = ::getpid();
    DIR* table = ::opendir(files.procDir.c_str());
    if (!table) return std::nullopt;
    std::optional<PortHolder> holder;
    while (const dirent* entry = ::readdir(table)) {
        const auto pid = numberIn(entry->d_name);
        if (!pid || *pid == self || !processHolds(files.procDir / entry->d_name, device)) continue;
        holder = PortHolder{*pid, programName(files, *pid)};
        break;
    }
    ::closedir(table);
    return holder;
}

// The names a lock file for the device can have: minicom and picocom name it after the
// last part of the path they were given, which may be a link to the device.
std::vector<fs::path> lockPathsFor(const std::string& devicePath, const HostFiles& files) {
    std::vector<fs::path> paths{files.lockDir /
                                (kLockPrefix + fs::path(devicePath).filename().string())};
    std::error_code error;
    const fs::path real = fs::canonical(devicePath, error);
    if (!error) {
        fs::path other = files.lockDir / (kLockPrefix + real.filename().string());
        if (other != paths.front()) paths.push_back(std::move(other));
    }
    return paths;
}

enum class LockKind { None, Stale, Ours, Held, Unreadable };
struct LockReading {
    LockKind kind = LockKind::None;
    long pid = 0;
};

// A lock file holds the owner's process id in ASCII ("      1234\n").
LockReading readLock(const fs::path& lock) {
    std::ifstream in(lock, std::ios::binary);
    if (!in) return {};
    const auto pid = numberIn(
        trimmed(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    if (!pid) return {LockKind::Unreadable, 0};
    if (*pid == ::getpid()) return {LockKind::Ours, *pid};
    return {isAlive(*pid) ? LockKind::Held : LockKind::Stale, *pid};
}

PortState busyByLock(const fs::path& lock, const LockReading& reading, const HostFiles& files) {
    if (reading.kind == LockKind::Unreadable)
        return {PortCondition::Busy, std::nullopt,
                "locked by " + lock.string() + ", which names no process"};
    PortHolder holder{reading.pid, programName(files, reading.pid)};
    std::string reason = describeHolder(holder);
    return {PortCondition::Busy, std::move(holder), std::move(reason)};
}

// A live program's lock on the device; dead programs' locks do not count.
std::optional<PortState> lockState(const std::string& devicePath, const HostFiles& files) {
    for (const fs::path& lock : lockPathsFor(devicePath, files)) {
        const LockReading reading = readLock(lock);
        if (reading.kind == LockKind::Held || reading.kind == LockKind::Unreadable)
            return busyByLock(lock, reading, files);
    }
    return std::nullopt;
}

bool contains(const std::vector<dev_t>& devices, dev_t device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
}

}  // namespace

PortState queryPortState(const std::string& devicePath, const HostFiles& files,
                         HolderSearch search) {
    if (isTcpPortName(devicePath)) return {};
    struct stat info {};
    if (::stat(devicePath.c_str(), &info) != 0) {
        const int error = errno;
        return {error == EACCES ? PortCondition::NoPermission : PortCondition::Absent, std::nullopt,
                std::strerror(error)};
    }
    // Not a device at all: the open says what is wrong with it.
    if (!S_ISCHR(info.st_mode)) return {};
    const dev_t device = info.st_rdev;
    if (contains(consoleDevices(files), device))
        return {PortCondition::Console, std::nullopt, "it is a system console"};
    if (ownTerminal(files) == device)
        return {PortCondition::OwnTerminal, std::nullopt,
                "it is the terminal this program runs in"};
    if (auto locked = lockState(devicePath, files)) return *locked;
    if (search == HolderSearch::Everywhere)
        if (auto holder = descriptorHolder(device, files)) {
            std::string reason = describeHolder(*holder);
            return {PortCondition::Busy, std::move(holder), std::move(reason)};
        }
    if (::access(devicePath.c_str(), R_OK | W_OK) != 0)
        return {PortCondition::NoPermission, std::nullopt, std::strerror(errno)};
    return {};
}

PortLockFile::Outcome PortLockFile::acquire(const std::string& devicePath, const HostFiles& files) {
    if (isTcpPortName(devicePath)) return {};
    const fs::path lock = lockPathsFor(devicePath, files).back();
    char text[24];
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
    // A dead program's lock is removed and the creation tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
            ::close(fd);
            if (!written) {
                ::unlink(lock.c_str());
                return {};
            }
            return {std::unique_ptr<PortLockFile>(new PortLockFile(lock)), std::nullopt};
        }
        // No lock folder, or none this user may write to.
        if (errno != EEXIST) return {};
        const LockReading reading = readLock(lock);
        if (reading.kind == LockKind::Held || reading.kind == LockKind::Unreadable)
            return {nullptr, busyByLock(lock, reading, files)};
        if (reading.kind == LockKind::Ours) return {};
        ::unlink(lock.c_str());
    }
    return {};
}

PortLockFile::~PortLockFile() {
    ::unlink(path_.c_str());
}

}  // namespace tarvel
