#include "image/describe_image.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "image/image_kind.h"
#include "image/load_image.h"
#include "tests/support/image_fixtures.h"

namespace tarvel::test {
namespace {

using namespace std::chrono;

// Gives the file a known modification time, so that the description is exact.
constexpr sys_days kReleased = year{2010} / March / 5;

std::string loadDescription(const std::string& content, const std::string& name,
                            FirmwareImage& image, LoadOutcome& outcome) {
    TempDir dir;
    auto path = dir.write(name, content);
    std::filesystem::last_write_time(
        path, file_clock::from_sys(sys_seconds{kReleased + hours{23} + minutes{59}}));
    outcome = loadImage(dir.folder(), name, image);
    return outcome.description;
}

struct DescriptionCase {
    const char* name;
    std::string content;
    std::string fileName;
    std::string description;
};

TEST(Describe, DescriptionOfEachKindIsItsTemplateFilledIn) {
    // Local time is a day ahead of UTC here: the date must still be the UTC one.
    setenv("TZ", "Pacific/Kiritimati", 1);
    tzset();
    MainFirmwareSpec a;
    a.lowerSignature = true;
    MainFirmwareSpec b;
    b.startSegment = 0xA0;
    std::vector<DescriptionCase> cases = {
        {"TQR", subMicroHex(0xA5, 0x23), "tqr.hex",
         "- TQR Sub Micro: WT6703F\n- Firmware version: V0.23 \n- Released Date: March 5, 2010 "
         "\n- File Name: tqr.hex"},
        {"TQM", subMicroHex(0x00, 0x1A), "tqm.hex",
         "- TQM Sub Micro: WT6703F\n- Firmware version: V0.1A \n- Released Date: March 5, 2010 "
         "\n- File Name: tqm.hex"},
        {"MCU", mcuHex(0x05), "mcu.hex",
         "- MCU Board: WT61P9\n- Firmware version: V0.05 \n- Released Date: March 5, 2010 \n- "
         "File Name: mcu.hex"},
        {"VGA", edidDump(false, "VGA-1"), "v.ddc",
         "- Model Name: VGA-1 (VGA EDID)\n- Released Date: March 5, 2010 \n- File Name: v.ddc"},
        {"DVI", edidDump(true, "DVI 2"), "d.ddc",
         "- Model Name: DVI 2 (DVI EDID)\n- Released Date: March 5, 2010 \n- File Name: d.ddc"},
        {"main A", mainFirmwareHex(a), "m_%s.hex",
         "- Model Name: MODEL-7\n- Firmware version: V1.05a \n- Released Date: March 5, 2010 \n- "
         "File Name: m_%s.hex"},
        {"main B", mainFirmwareHex(b), "B_V210.hex",
         "- Model Name: MODEL-7\n- Firmware version: V2.10 \n- Released Date: March 5, 2010 \n- "
         "File Name: B_V210.hex"},
    };
    for (const auto& c : cases) {
        FirmwareImage image;
        LoadOutcome outcome;
        EXPECT_EQ(loadDescription(c.content, c.fileName, image, outcome), c.description)
            << c.name << ": " << outcome.error;
        EXPECT_EQ(image.releaseDate, "March 5, 2010") << c.name;
        EXPECT_EQ(describeImage(image), c.description) << c.name;
    }
}

TEST(Describe, ReleaseDateIsTheUtcCalendarDate) {
    const std::pair<sys_days, const char*> cases[] = {
        {year{2010} / March / 5, "March 5, 2010"},
        {year{1999} / December / 31, "December 31, 1999"},
        {year{2024} / February / 29, "February 29, 2024"},
        {year{1970} / January / 1, "January 1, 1970"},
    };
    for (auto [day, text] : cases) {
        EXPECT_EQ(formatReleaseDate(day), text);
        EXPECT_EQ(formatReleaseDate(day + hours{23} + minutes{59} + seconds{59}), text);
    }
}

}  // namespace
}  // namespace tarvel::test
