#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvel {

// Where the system tells which ports are consoles, which program holds a port and where
// serial programs leave their lock files. Passed in, so that a test can declare a
// pseudo-terminal a console or keep its lock files in a folder of its own.
struct HostFiles {
    // <consoleRoot>/sys/class/tty/console/active and <consoleRoot>/proc/consoles
    std::filesystem::path consoleRoot = "/";
    // UUCP lock files "LCK..<device name>", as minicom and picocom leave them
    std::filesystem::path lockDir = "/var/lock";
    // the process table: open descriptors, program names, this program's terminal
    std::filesystem::path procDir = "/proc";

    // Consoles and lock files under root (root/sys, root/proc, root/var/lock); the
    // process table stays the real one.
    static HostFiles under(const std::filesystem::path& root);
};

// What a port is to this program before it opens it.
enum class PortCondition {
    Free,          // nothing speaks against opening it
    Console,       // a system console: opening it would disturb the machine
    OwnTerminal,   // the terminal this program runs in
    Busy,          // another program holds it (an open descriptor or a live lock file)
    NotSerial,     // a character device that is no terminal line (/dev/null, /dev/zero)
    NoPermission,  // this user may not open it
    Absent,        // no such device
};

struct PortHolder {
    long pid = 0;
    std::string program;  // the process's name, empty when unknown
};

struct PortState {
    PortCondition condition = PortCondition::Free;
    std::optional<PortHolder> holder;  // Busy: who holds the port, when known
    std::string reason;                // for people, without the device name
};

// Why a port did not open, for people: the system's records (who holds it, that it is a
// console) when they told before the open, else the open's own words.
inline const std::string& openFailureCause(const std::optional<PortState>& state,
                                           const std::string& reason) {
    return state ? state->reason : reason;
}

// Which processes hold which character devices open, from one look through the process
// table. A pseudo-terminal's other end is no competitor: a process that holds the master
// of the very pty whose slave it holds (socat's way of offering a pty) is left out.
class DeviceHolders {
  public:
    using DeviceNumber = std::uint64_t;

    // Every process but this one; only descriptors on device when one is given.
    static DeviceHolders look(const HostFiles& files,
                              std::optional<DeviceNumber> device = std::nullopt);
    // The first process holding the device that is not its other end.
    std::optional<PortHolder> holderOf(DeviceNumber device) const;

  private:
    std::filesystem::path procDir_;
    std::map<DeviceNumber, std::vector<long>> holders_;
    std::map<long, std::set<std::uint32_t>> ptyMasters_;  // pid: indices of the ptys it masters
};

// Looks at the system's records only; opens nothing, so a console's line and a held
// port's handshake lines stay untouched. A tcp:// address is always Free. Elsewhere
// than on Linux-like systems (Windows) every port is Free here: the exclusive open
// itself reports a port another program holds, and there are no console ports.
//
// Without holders, the process table is looked through afresh for this device (a few
// milliseconds on a busy machine, see bench/port_check); with them, their look is used.
PortState queryPortState(const std::string& devicePath, const HostFiles& files = {},
                         const DeviceHolders* holders = nullptr);

// "in use by minicom (pid 1234)"
std::string describeHolder(const PortHolder& holder);

// Our own UUCP lock file while we hold a port: created before the first byte, removed
// when the port closes. Where the lock folder is missing or not writable the port is used
// without one, as it can be kept from other programs only where they look.
class PortLockFile {
  public:
    struct Outcome {
        std::unique_ptr<PortLockFile> lock;  // null when none could be written
        std::optional<PortState> busy;       // a live program's lock was there first
    };
    static Outcome acquire(const std::string& devicePath, const HostFiles& files);
    ~PortLockFile();
    PortLockFile(const PortLockFile&) = delete;
    PortLockFile& operator=(const PortLockFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    explicit PortLockFile(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace tarvel
