// The words for a failed update: why, what state the display is left in, what to do.
#include "cli/failure_report.h"

#include <gtest/gtest.h>

#include "image/image_kind.h"
#include "tests/support/hex_fixtures.h"

namespace tarvel::cli {
namespace {

UpdateFailure failure(FailureCause cause, std::string frame, std::size_t number = 0,
                      std::optional<std::uint32_t> address = std::nullopt, int attempts = 1) {
    UpdateFailure f;
    f.cause = cause;
    f.frame = std::move(frame);
    f.number = number;
    f.address = address;
    f.attempts = attempts;
    return f;
}

TEST(FailureReport, CauseNamesTheFrameTheAnswerAndTheLine) {
    test::TempDir dir;
    const std::string present = dir.write("ttyUSB0", "").string();
    const std::string gone = (dir.path() / "ttyUSB1").string();
    UpdateFailure silent = failure(FailureCause::NoAnswer, "code block", 3, 0x0100, 10);
    silent.waitedMs = 1000;
    UpdateFailure wrong = failure(FailureCause::WrongAnswer, "erase frame");
    wrong.answer = {0x03, 0x0C, 0xF2};
    struct Case {
        UpdateFailure failure;
        std::string device;
        std::string cause;
    };
    const Case cases[] = {
        {failure(FailureCause::LinkError, "firmware block", 5, 0x00604000), gone,
         "the port vanished (" + gone +
             " is gone: unplugged?) while sending the firmware block 5 at address 0x00604000"},
        {failure(FailureCause::LinkError, "firmware block", 5, 0x00604000), present,
         "I/O error on the port while sending the firmware block 5 at address 0x00604000"},
        {failure(FailureCause::LinkError, "erase frame"), "tcp://display:5000",
         "I/O error on the port while sending the erase frame"},
        {failure(FailureCause::WriteFailed, "restart frame"), gone,
         "the port vanished (" + gone + " is gone: unplugged?) while sending the restart frame"},
        {failure(FailureCause::WriteFailed, "restart frame"), present,
         "the port did not take the restart frame (I/O error, or the line held back)"},
        {silent, present,
         "no answer from the loader within 1000 ms to the code block 3 at offset 0x0100 (sent "
         "10 times): the display lost power or the cable came loose"},
        {failure(FailureCause::Refused, "firmware block", 2, 0x1000, 3), present,
         "firmware block 2 at address 0x00001000 refused 3 times (NAK)"},
        {failure(FailureCause::Refused, "erase frame"), present, "erase frame refused once (NAK)"},
        {wrong, present, "unexpected answer 03 0C F2 to the erase frame"},
        {failure(FailureCause::Stopped, "erase frame"), present, "stopped on request"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeFailure(c.failure, MainFirmwareA, c.device).cause, c.cause);
}

TEST(FailureReport, DisplayStateFollowsWhatTheFlashHoldsAndTheKind) {
    struct Case {
        ImageKind kind;
        bool flashChanged;
        const char* displayState;
        const char* adviceStart;
    };
    const Case cases[] = {
        {MainFirmwareB, false, "the display's flash is unchanged; it may wait in its loader",
         "run the same update again"},
        {MainFirmwareA, true, "the display's flash is erased and it waits in its loader",
         "run the same update again to recover"},
        {SubMicroTqr, false, "the display's memory is unchanged; it may wait in its update mode",
         "reset the display"},
        {McuBoard, true, "the MCU board's flash may be incomplete", "reset the display"},
        {DviEdid, true, "the display's EDID may be incomplete", "reset the display"},
    };
    for (const Case& c : cases) {
        UpdateFailure f = failure(FailureCause::NoAnswer, "code block", 1);
        f.flashChanged = c.flashChanged;
        const FailureReport report = describeFailure(f, c.kind, "");
        EXPECT_EQ(report.displayState, c.displayState) << int{c.kind};
        EXPECT_EQ(report.advice.rfind(c.adviceStart, 0), 0u) << report.advice;
    }
    UpdateFailure notOpened = failure(FailureCause::PortNotOpened, "open");
    notOpened.detail = "/dev/ttyUSB0: Permission denied";
    const FailureReport report = describeFailure(notOpened, MainFirmwareA, "/dev/ttyUSB0");
    EXPECT_EQ(report.cause, "the port could not be opened: /dev/ttyUSB0: Permission denied");
    EXPECT_EQ(report.displayState, "nothing was sent: the display is as it was");
}

// A stop that the restart frame's write met (an insistent one, as the flash was being
// written) leaves the new firmware whole, but the display in its loader.
TEST(FailureReport, StopBeforeTheRestartFrameSaysTheFirmwareIsWhole) {
    UpdateStop stop;
    ASSERT_TRUE(stop.beginFlashChange());
    stop.requestNow();
    UpdateFailure f = failure(FailureCause::Stopped, "restart frame");
    f.flashChanged = f.flashWritten = true;
    const FailureReport report = describeStop(stop, "SIGINT", MainFirmwareA, f);
    EXPECT_EQ(report.cause,
              "stopped by SIGINT after the new firmware was written, before the restart frame");
    EXPECT_EQ(report.displayState,
              "the display's flash holds the new firmware, written and checked by CRC, but the "
              "display was not restarted: it waits in its loader");
    EXPECT_EQ(report.advice.rfind("run the same update again", 0), 0u) << report.advice;
}

}  // namespace
}  // namespace tarvel::cli
