#include "link/port/port_resolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvel {
namespace {

struct ResolveCase {
    std::string portName;
    std::string device;
};

TEST(PortResolver, DefaultMapOnPosix) {
    const PortResolver resolver({}, PortNaming::Posix);
    const std::vector<ResolveCase> cases = {
        {"\\\\.\\COM1", "/dev/ttyS0"},
        {"\\\\.\\COM32", "/dev/ttyS31"},
        {"\\\\.\\COM33", "/dev/ttyUSB0"},
        {"\\\\.\\COM64", "/dev/ttyUSB31"},
        {"\\\\.\\COM65", "/dev/ttyACM0"},
        {"\\\\.\\COM96", "/dev/ttyACM31"},
        {"\\\\.\\COM97", ""},
        {"\\\\.\\COM127", ""},
        {"COM4", "/dev/ttyS3"},
        {"com12", "/dev/ttyS11"},
        {"/dev/ttyUSB7", "/dev/ttyUSB7"},
        {"tcp://10.0.0.5:4001", "tcp://10.0.0.5:4001"},
        {"\\\\.\\COM0", "\\\\.\\COM0"},
        {"COM5x", "COM5x"},
    };
    for (const ResolveCase& c : cases)
        EXPECT_EQ(resolver.resolve(c.portName), c.device) << c.portName;
}

TEST(PortResolver, OverridesComeBeforeTheDefaultMap) {
    const PortResolver resolver({{5, "/dev/ttyUSB3"}, {100, "tcp://display.local:4001"}},
                                PortNaming::Posix);
    EXPECT_EQ(resolver.resolve("\\\\.\\COM5"), "/dev/ttyUSB3");
    EXPECT_EQ(resolver.resolve("\\\\.\\COM100"), "tcp://display.local:4001");
    EXPECT_EQ(resolver.resolve("\\\\.\\COM6"), "/dev/ttyS5");
    EXPECT_EQ(resolver.deviceFor(5), "/dev/ttyUSB3");
    EXPECT_EQ(resolver.deviceFor(97), "");
}

TEST(PortResolver, WindowsKeepsTheSystemName) {
    const PortResolver resolver({{7, "tcp://10.0.0.9:4001"}}, PortNaming::Windows);
    EXPECT_EQ(resolver.resolve("\\\\.\\COM12"), "\\\\.\\COM12");
    EXPECT_EQ(resolver.resolve("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(resolver.resolve("\\\\.\\COM7"), "tcp://10.0.0.9:4001");
    EXPECT_EQ(resolver.deviceFor(120), "\\\\.\\COM120");
}

TEST(PortResolver, ComNumberOfAcceptsBothSpellingsOnly) {
    EXPECT_EQ(PortResolver::comNumberOf("\\\\.\\COM12"), 12);
    EXPECT_EQ(PortResolver::comNumberOf("COM127"), 127);
    EXPECT_EQ(PortResolver::comNumberOf("COM"), std::nullopt);
    EXPECT_EQ(PortResolver::comNumberOf("COM-1"), std::nullopt);
    EXPECT_EQ(PortResolver::comNumberOf("/dev/ttyS0"), std::nullopt);
}

}  // namespace
}  // namespace tarvel
