// What a port name reaches, read from the kernel's records without opening anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "link/port/port_inventory.h"
#include "tests/support/hex_fixtures.h"
#include "tests/support/pty_pair.h"

namespace tarvel::test {
namespace {
namespace fs = std::filesystem;

// A machine's /dev and /sys in a folder: devices as plain files, sysfs as folders with
// the attribute files the kernel shows.
class FakeMachine {
  public:
    std::string device(const std::string& name) {
        fs::create_directories(root.path() / "dev");
        std::ofstream(root.path() / "dev" / name) << "";
        return (root.path() / "dev" / name).string();
    }
    void attribute(const fs::path& folder, const std::string& name, const std::string& value) {
        fs::create_directories(root.path() / folder);
        std::ofstream(root.path() / folder / name) << value << "\n";
    }
    // ttyUSBn under an interface of a USB device, as the kernel links it.
    void usbTty(const std::string& name) {
        const fs::path usbDevice = "sys/devices/pci0000:00/usb1/1-2";
        const fs::path interface = usbDevice / "1-2:1.0" / name;
        fs::create_directories(root.path() / interface);
        attribute(usbDevice, "idVendor", "0403");
        attribute(usbDevice, "idProduct", "6001");
        attribute(usbDevice, "manufacturer", "FTDI");
        attribute(usbDevice, "product", "FT232R USB UART");
        attribute(usbDevice, "serial", "A10K1ABC");
        fs::create_directories(root.path() / "sys/class/tty" / name);
        fs::create_directory_symlink(root.path() / interface,
                                     root.path() / "sys/class/tty" / name / "device");
    }
    HostFiles files() const { return HostFiles::under(root.path()); }

    TempDir root;
};

TEST(PortInventory, UsbAdapterCarriesItsIdentityFromTheUsbDevice) {
    FakeMachine machine;
    const std::string path = machine.device("ttyUSB0");
    machine.usbTty("ttyUSB0");
    const DeviceDescription found = describeDevice(path, machine.files());
    EXPECT_TRUE(found.present);
    EXPECT_EQ(found.kind, DeviceKind::UsbAdapter);
    EXPECT_EQ(found.usb.vendorId, "0403");
    EXPECT_EQ(found.usb.productId, "6001");
    EXPECT_EQ(found.usb.manufacturer, "FTDI");
    EXPECT_EQ(found.usb.product, "FT232R USB UART");
    EXPECT_EQ(found.usb.serial, "A10K1ABC");
}

TEST(PortInventory, UartWithoutHardwareIsNotPresent) {
    FakeMachine machine;
    machine.attribute("sys/class/tty/ttyS0", "type", "4");  // a 16550A
    machine.attribute("sys/class/tty/ttyS1", "type", "0");  // the kernel's placeholder
    const DeviceDescription real = describeDevice(machine.device("ttyS0"), machine.files());
    EXPECT_TRUE(real.present);
    EXPECT_EQ(real.kind, DeviceKind::OnBoardUart);
    EXPECT_FALSE(describeDevice(machine.device("ttyS1"), machine.files()).present);
    EXPECT_FALSE(
        describeDevice((machine.root.path() / "dev/ttyS2").string(), machine.files()).present);
}

TEST(PortInventory, ListsWhatTheMapReachesWithItsState) {
    FakeMachine machine;
    PtyPair pty;  // held by this process only, which is not another program
    const PortResolver resolver({{40, pty.slavePath()},
                                 {41, "tcp://127.0.0.1:5000"},
                                 {42, (machine.root.path() / "dev/gone").string()}});
    const auto ports = listPorts(resolver, machine.files());
    std::vector<int> numbers;
    for (const PortListing& port : ports) numbers.push_back(port.comNumber);
    // ttyS0.. on the real machine may add rows of their own; the map's rows are these.
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 40), numbers.end());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 41), numbers.end());
    EXPECT_EQ(std::find(numbers.begin(), numbers.end(), 42), numbers.end());
    for (const PortListing& port : ports) {
        if (port.comNumber == 40) {
            EXPECT_EQ(port.description.kind, DeviceKind::PseudoTerminal);
            EXPECT_TRUE(port.fromPortMap);
            EXPECT_EQ(port.state.condition, PortCondition::Free);
        }
        if (port.comNumber == 41) {
            EXPECT_EQ(port.description.kind, DeviceKind::TcpAddress);
        }
    }
}

}  // namespace
}  // namespace tarvel::test
