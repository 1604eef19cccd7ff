#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel {

// How a platform names its serial devices.
enum class PortNaming {
    Windows,  // "\\.\COMn" is itself the device
    Posix,    // COMn maps to a tty device (or a tcp:// address) by table
#ifdef _WIN32
    Host = Windows,
#else
    Host = Posix,
#endif
};

// Turns a port name as the engine keeps it ("\\.\COM5", or "COM5") into the device to
// open. Elsewhere than on Windows a COM number maps first through the overrides (the
// settings group "Ports", key "COMn", value a device path or tcp://HOST:PORT), else
// through the default table:
//   COM1-32   -> /dev/ttyS0-31
//   COM33-64  -> /dev/ttyUSB0-31
//   COM65-96  -> /dev/ttyACM0-31
//   COM97-127 -> no device (absent)
// A name that already is a device path ("/dev/...") or tcp:// passes through unchanged.
class PortResolver {
  public:
    using Overrides = std::map<int, std::string>;

    explicit PortResolver(Overrides overrides = {}, PortNaming naming = PortNaming::Host);

    // The device for a port name; empty when the name stands for no device.
    std::string resolve(std::string_view portName) const;
    // The device behind COMn (for showing which device each choice maps to); empty when
    // COMn maps to none.
    std::string deviceFor(int comNumber) const;

    // The number n of "\\.\COMn" or "COMn" (letters in any case), if the name is one.
    static std::optional<int> comNumberOf(std::string_view portName);

    const Overrides& overrides() const { return overrides_; }
    PortNaming naming() const { return naming_; }

  private:
    Overrides overrides_;
    PortNaming naming_;
};

}  // namespace tarvel
