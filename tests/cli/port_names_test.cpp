// The one answer to which device a port name reaches in a run and how it is shown.
#include "cli/port_names.h"

#include <gtest/gtest.h>

#include "cli/port_choice.h"

namespace tarvel::cli {
namespace {

TEST(PortNames, EachPortNameIsShownWithTheDeviceTheRunReaches) {
#ifdef _WIN32
    GTEST_SKIP() << "a COM name is itself the device there";
#endif
    const PortNames names({{5, "/dev/ttyUSB0"}, {1, "/dev/ttyACM3"}}, {{1, "tcp://display:5000"}});
    struct Case {
        std::string portName, device, asNamed, shown;
    };
    const Case cases[] = {
        {"\\\\.\\COM5", "/dev/ttyUSB0", "COM5", "COM5 (/dev/ttyUSB0)"},  // the settings' map
        {"com5", "/dev/ttyUSB0", "COM5", "COM5 (/dev/ttyUSB0)"},
        {"COM1", "tcp://display:5000", "tcp://display:5000", "tcp://display:5000"},  // --port
        {"COM2", "/dev/ttyS1", "COM2", "COM2 (/dev/ttyS1)"},  // the default table
        {"COM100", "", "COM100", "COM100"},                   // no device
        {"/dev/ttyUSB7", "/dev/ttyUSB7", "/dev/ttyUSB7", "/dev/ttyUSB7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names.device(c.portName), c.device) << c.portName;
        EXPECT_EQ(names.asNamed(c.portName), c.asNamed) << c.portName;
        EXPECT_EQ(names.shown(c.portName), c.shown) << c.portName;
    }
}

// A device named with --port is reached through a COM number of its own; the choice made
// from the option answers for it at once.
TEST(PortNames, ChoiceOfADevicePathAnswersForIt) {
    const PortChoice choice = choosePort(std::string("/dev/ttyUSB9"));
    ASSERT_EQ(choice.error, "");
    const std::string portName = "COM" + std::to_string(choice.portIndex);
    EXPECT_EQ(choice.names.device(portName), "/dev/ttyUSB9");
    EXPECT_EQ(choice.names.shown(portName), "/dev/ttyUSB9");
}

}  // namespace
}  // namespace tarvel::cli
