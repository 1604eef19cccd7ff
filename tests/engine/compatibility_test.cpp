#include "link/discovery.h"

#include <gtest/gtest.h>

#include "image/image_kind.h"

namespace tarvel {
namespace {

struct Case {
    std::uint8_t kind;
    const char* imageModel;
    std::uint8_t identityState;
    const char* displayModel;
    bool compatible;
};

constexpr Case kCases[] = {
    {MainFirmwareA, "XY-100", 1, "XY-100", true},
    {MainFirmwareA, "XY-100", 1, "XY-100 LX", true},
    {MainFirmwareB, "XY-100", 1, "NEW XY-100", true},
    {MainFirmwareA, "xy-100", 1, "XY-100", false},  // case matters
    {MainFirmwareB, "XY-200", 1, "XY-100", false},
    {MainFirmwareA, "XY-100", 2, "MD-XC70KKQ", false},  // the placeholder counts as a name
    {MainFirmwareA, "", 1, "XY-100", true},
    {MainFirmwareA, "XY-100", 1, "", false},      // a name read but blank
    {MainFirmwareA, "XY-100", 0, "OTHER", true},  // found without a name
    {SubMicroTqr, "TQR Series", 1, "XY-100", true},
    {SubMicroTqm, "TQM Series", 1, "XY-100", true},
    {McuBoard, "MCU", 1, "XY-100", true},
    {VgaEdid, "XY-200", 1, "XY-100", true},
    {DviEdid, "XY-200", 2, "XY-100", true},
};

TEST(Compatibility, RefusesOnlyMainFirmwareForAnotherNamedModel) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.imageModel) + " on " + c.displayModel);
        EXPECT_EQ(IsDisplayCompatible(c.kind, c.imageModel, c.identityState, c.displayModel),
                  c.compatible);
    }
}

}  // namespace
}  // namespace tarvel
