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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "link/port/port_state.h"
#include "link/port/serial_tcp.h"

namespace tarvel {
namespace fs = std::filesystem;
namespace {

constexpr const char* kConsoleList = "sys/class/tty/console/active";
constexpr const char* kConsoleTable = "proc/consoles";
constexpr const char* kLockPrefix = "LCK..";

// What is left of an open file; empty when it fails to read. A process can end, or close a
// descriptor, while its /proc entries are read: the read then fails, which the file's
// buffer throws and only a stream's own read catches.
std::string readRest(std::ifstream& in) {
    std::ostringstream text;
    if (in) text << in.rdbuf();
    return text.str();
}

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return readRest(in);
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

// The pseudo-terminal multiplexer: a descriptor on it is a pty's master end.
constexpr unsigned kPtmxMajor = 5;
constexpr unsigned kPtmxMinor = 2;
// Slaves of the pseudo-terminals the kernel hands out (/dev/pts/N), majors 136 to 143.
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;
// Aliases with device numbers of their own: /dev/tty stands for the controlling
// terminal, /dev/console for the system console.
constexpr unsigned kAliasMajor = 5;
constexpr unsigned kOwnTerminalMinor = 0;
constexpr unsigned kConsoleMinor = 1;

std::optional<std::uint32_t> ptySlaveIndex(dev_t device) {
    const unsigned number = major(device);
    if (number < kFirstPtySlaveMajor || number > kLastPtySlaveMajor) return std::nullopt;
    return ((number - kFirstPtySlaveMajor) << 8) + minor(device);
}

// The pty a master descriptor stands for, from the "tty-index:" line of its fdinfo.
std::optional<std::uint32_t> masterIndex(const fs::path& process, const char* fd) {
    const std::string info = readText(process / "fdinfo" / fd);
    const auto at = info.find("tty-index:");
    if (at == std::string::npos) return std::nullopt;
    unsigned index = 0;
    if (std::sscanf(info.c_str() + at, "tty-index: %u", &index) != 1) return std::nullopt;
    return index;
}

}  // namespace

// Only links to a path in /dev are looked at further, so that the many sockets, pipes and
// files of a busy machine cost one readlink each.
DeviceHolders DeviceHolders::look(const HostFiles& files, std::optional<DeviceNumber> device) {
    DeviceHolders found;
    found.procDir_ = files.procDir;
    const long self = ::getpid();
    DIR* table = ::opendir(files.procDir.c_str());
    if (!table) return found;
    while (const dirent* entry = ::readdir(table)) {
        const auto pid = numberIn(entry->d_name);
        if (!pid || *pid == self) continue;
        const fs::path process = files.procDir / entry->d_name;
        DIR* descriptors = ::opendir((process / "fd").c_str());
        if (!descriptors) continue;  // ended, or not this user's to see
        while (const dirent* fd = ::readdir(descriptors)) {
            char target[64];
            const ssize_t length =
                ::readlinkat(::dirfd(descriptors), fd->d_name, target, sizeof target - 1);
            if (length < 5 || std::strncmp(target, "/dev/", 5) != 0) continue;
            struct stat info {};
            if (::fstatat(::dirfd(descriptors), fd->d_name, &info, 0) != 0 ||
                !S_ISCHR(info.st_mode))
                continue;
            if (major(info.st_rdev) == kPtmxMajor && minor(info.st_rdev) == kPtmxMinor) {
                if (auto index = masterIndex(process, fd->d_name))
                    found.ptyMasters_[*pid].insert(*index);
            } else if (!device || info.st_rdev == *device) {
                auto& pids = found.holders_[info.st_rdev];
                if (pids.empty() || pids.back() != *pid) pids.push_back(*pid);
            }
        }
        ::closedir(descriptors);
    }
    ::closedir(table);
    return found;
}

std::optional<PortHolder> DeviceHolders::holderOf(DeviceNumber device) const {
    const auto held = holders_.find(device);
    if (held == holders_.end()) return std::nullopt;
    const auto index = ptySlaveIndex(static_cast<dev_t>(device));
    for (const long pid : held->second) {
        const auto masters = ptyMasters_.find(pid);
        if (index && masters != ptyMasters_.end() && masters->second.count(*index)) continue;
        return PortHolder{pid, trimmed(readText(procDir_ / std::to_string(pid) / "comm"))};
    }
    return std::nullopt;
}

namespace {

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
    const auto pid = numberIn(trimmed(readRest(in)));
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

// Whether the device is a terminal line of some tty driver, from the kernel's table of
// them (/proc/tty/drivers: "usbserial  /dev/ttyUSB  188 0-511 serial"). Where the table
// cannot be read every character device counts as one, and the open judges it.
bool isTerminalLine(dev_t device, const HostFiles& files) {
    std::istringstream table(readText(files.procDir / "tty/drivers"));
    bool any = false;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string name, path, minors;
        unsigned number = 0;
        if (!(fields >> name >> path >> number >> minors)) continue;
        any = true;
        unsigned first = 0, last = 0;
        const int parsed = std::sscanf(minors.c_str(), "%u-%u", &first, &last);
        if (parsed < 1) continue;
        if (parsed == 1) last = first;
        if (major(device) == number && minor(device) >= first && minor(device) <= last) return true;
    }
    return !any;
}

bool contains(const std::vector<dev_t>& devices, dev_t device) {
    return std::find(devices.begin(), devices.end(), device) != devices.end();
}

}  // namespace

PortState queryPortState(const std::string& devicePath, const HostFiles& files,
                         const DeviceHolders* holders) {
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
    if (contains(consoleDevices(files), device) || device == makedev(kAliasMajor, kConsoleMinor))
        return {PortCondition::Console, std::nullopt, "it is a system console"};
    if (ownTerminal(files) == device || device == makedev(kAliasMajor, kOwnTerminalMinor))
        return {PortCondition::OwnTerminal, std::nullopt,
                "it is the terminal this program runs in"};
    if (!isTerminalLine(device, files))
        return {PortCondition::NotSerial, std::nullopt, "not a serial device"};
    if (auto locked = lockState(devicePath, files)) return *locked;
    const DeviceHolders fresh = holders ? DeviceHolders{} : DeviceHolders::look(files, device);
    if (auto holder = (holders ? holders : &fresh)->holderOf(device)) {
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
    // The lock appears whole or not at all: the process id is written to a file of its own
    // first, which link() then gives the lock's name (failing if a lock is there). A lock
    // made empty and filled after would read, to anyone looking between, and for good once
    // the program is killed between the two, as a lock that names no process. The draft's
    // name is this call's alone: threads of one program opening ports at once (a station,
    // a fleet) would otherwise empty each other's drafts, and lock files, or remove them.
    std::string draftName = (files.lockDir / "LTMP.XXXXXX").string();
    const int fd = ::mkostemp(draftName.data(), O_CLOEXEC);
    if (fd < 0) return {};  // no lock folder, or none this user may write to
    const fs::path draft = draftName;
    const bool written =
        ::fchmod(fd, 0644) == 0 && ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    Outcome outcome;
    // A dead program's lock is removed and the creation tried once more.
    for (int attempt = 0; written && attempt < 2; ++attempt) {
        if (::link(draft.c_str(), lock.c_str()) == 0) {
            outcome.lock.reset(new PortLockFile(lock));
            break;
        }
        if (errno != EEXIST) break;
        const LockReading reading = readLock(lock);
        if (reading.kind == LockKind::Held || reading.kind == LockKind::Unreadable) {
            outcome.busy = busyByLock(lock, reading, files);
            break;
        }
        if (reading.kind == LockKind::Ours) break;
        ::unlink(lock.c_str());
    }
    ::unlink(draft.c_str());
    return outcome;
}

PortLockFile::~PortLockFile() {
    ::unlink(path_.c_str());
}

}  // namespace tarvel
