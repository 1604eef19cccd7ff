#include "link/discovery.h"

#include <gtest/gtest.h>

#include "image/image_kind.h"

namespace tarvel {
namespace {

struct Case {
    ImageKind kind;
    const char* imageModel;
    IdentityState identityState;
    const char* displayModel;
    bool compatible;
};

constexpr Case kCases[] = {
    {MainFirmwareA, "XY-100", IdentityModelName, "XY-100", true},
    {MainFirmwareA, "XY-100", IdentityModelName, "XY-100 LX", true},
    {MainFirmwareB, "XY-100", IdentityModelName, "NEW XY-100", true},
    {MainFirmwareA, "xy-100", IdentityModelName, "XY-100", false},  // case matters
    {MainFirmwareB, "XY-200", IdentityModelName, "XY-100", false},
    {MainFirmwareA, "XY-100", IdentityPlaceholder, "MD-XC70KKQ",
     false},  // the placeholder counts as a name
    {MainFirmwareA, "", IdentityModelName, "XY-100", true},
    {MainFirmwareA, "XY-100", IdentityModelName, "", false},        // a name read but blank
    {MainFirmwareA, "XY-100", IdentityNoModelName, "OTHER", true},  // found without a name
    {SubMicroTqr, "TQR Series", IdentityModelName, "XY-100", true},
    {SubMicroTqm, "TQM Series", IdentityModelName, "XY-100", true},
    {McuBoard, "MCU", IdentityModelName, "XY-100", true},
    {VgaEdid, "XY-200", IdentityModelName, "XY-100", true},
    {DviEdid, "XY-200", IdentityPlaceholder, "XY-100", true},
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
