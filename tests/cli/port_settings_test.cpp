// The port map tarvel-flash reads from the wizard's settings file, written by QSettings.
#include "cli/port_settings.h"

#include <gtest/gtest.h>

#include "tests/support/hex_fixtures.h"

namespace tarvel::cli {
namespace {

TEST(PortSettings, KeysAndValuesAreUnescapedAsQSettingsWritesThem) {
    const std::pair<std::string, std::string> keys[] = {
        {"Ports\\COM5", "Ports/COM5"},
        {"INI%20File", "INI File"},
        {"%U00E9t%E9", "\xC3\xA9t\xC3\xA9"},  // "été"
        {"half%2", "half%2"},                 // a broken escape stays as written
        {"bad%ZZ", "bad%ZZ"},
    };
    for (const auto& [written, read] : keys) EXPECT_EQ(unescapeIniKey(written), read) << written;
    const std::pair<std::string, std::string> values[] = {
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"\"tcp://display,1:5000\"", "tcp://display,1:5000"},
        {"@@at", "@at"},
        {"\\x41\\101\\t\\\\", "AA\t\\"},
        {"\\xe9", "\xC3\xA9"},
        {"ends\\", "ends\\"},
    };
    for (const auto& [written, read] : values)
        EXPECT_EQ(unescapeIniValue(written), read) << written;
}

TEST(PortSettings, FileGivesThePortsGroupInEitherForm) {
#ifdef _WIN32
    GTEST_SKIP() << "On Windows the wizard keeps its settings in the registry, not in a file";
#endif
    test::TempDir dir;
    const auto file = dir.write("ports.ini",
                                "[General]\nPorts\\COM6=\"tcp://display:5000\"\nOther=1\n\n"
                                "[Standard]\nCom%20Port=3\n\n"
                                "[Ports]\nCOM5=/dev/ttyUSB0\nCOM9=\nLPT1=/dev/lp0\n");
    const PortSettings settings = readPortSettings(file.string());
    EXPECT_EQ(settings.error, "");
    const PortResolver::Overrides expected{{5, "/dev/ttyUSB0"}, {6, "tcp://display:5000"}};
    EXPECT_EQ(settings.overrides, expected);
    const PortSettings missing = readPortSettings((dir.path() / "none.ini").string());
    EXPECT_NE(missing.error.find("cannot read the settings file"), std::string::npos);
}

}  // namespace
}  // namespace tarvel::cli
