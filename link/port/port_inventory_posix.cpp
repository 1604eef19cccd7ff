#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <iterator>
#include <system_error>

#include "link/port/port_inventory.h"
#include "link/port/serial_tcp.h"

namespace tarvel {
namespace fs = std::filesystem;
namespace {

// Linux gives UNIX98 pseudo-terminal slaves the majors 136 to 143.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;
// A serial core port whose "type" reads 0 has no UART behind it (PORT_UNKNOWN): the
// kernel keeps ttyS0..ttyS3 whether or not the machine has them.
constexpr const char* kNoUartType = "0";

std::string firstLineOf(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// The USB device a tty belongs to: the nearest folder above the tty's device that has
// the vendor id (for ttyUSB the interface sits between them, for ttyACM too).
UsbIdentity usbIdentityOf(const fs::path& ttyClassEntry) {
    std::error_code error;
    fs::path folder = fs::canonical(ttyClassEntry / "device", error);
    for (int depth = 0; !error && depth < 4 && !folder.empty(); ++depth) {
        if (fs::exists(folder / "idVendor")) {
            return {firstLineOf(folder / "idVendor"), firstLineOf(folder / "idProduct"),
                    firstLineOf(folder / "manufacturer"), firstLineOf(folder / "product"),
                    firstLineOf(folder / "serial")};
        }
        folder = folder.parent_path();
    }
    return {};
}

bool isPseudoTerminal(const struct stat& info) {
    const unsigned deviceMajor = major(info.st_rdev);
    return deviceMajor >= kFirstPtyMajor && deviceMajor <= kLastPtyMajor;
}

}  // namespace

DeviceDescription describeDevice(const std::string& devicePath, const HostFiles& files) {
    DeviceDescription description;
    if (isTcpPortName(devicePath)) {
        description.present = true;
        description.kind = DeviceKind::TcpAddress;
        return description;
    }
    struct stat info {};
    if (::stat(devicePath.c_str(), &info) != 0) return description;
    std::error_code error;
    const std::string name = fs::canonical(devicePath, error).filename().string();
    const fs::path classEntry = files.consoleRoot / "sys/class/tty" / name;
    description.present = true;
    if (S_ISCHR(info.st_mode) && isPseudoTerminal(info)) {
        description.kind = DeviceKind::PseudoTerminal;
    } else if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0) {
        description.kind = DeviceKind::UsbAdapter;
        description.usb = usbIdentityOf(classEntry);
    } else if (name.rfind("ttyS", 0) == 0) {
        description.kind = DeviceKind::OnBoardUart;
        description.present = firstLineOf(classEntry / "type") != kNoUartType;
    }
    return description;
}

}  // namespace tarvel
