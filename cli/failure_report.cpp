#include "cli/failure_report.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "base/hex_text.h"
#include "cli/exit_status.h"
#include "image/image_kind.h"
#include "link/port/serial_tcp.h"

namespace tarvel::cli {
namespace {

// The error page's reset, for the updates whose loader the search cannot find again.
constexpr const char* kPowerCycleAdvice =
    "reset the display before you try again: power it off, unplug its power cord and plug it "
    "back in, power it on; then run the same update again";
constexpr const char* kRunAgainAdvice =
    "run the same update again to recover; the search finds a display in its loader";
constexpr const char* kNothingSent = "nothing was sent: the display is as it was";
constexpr const char* kPowerCycle =
    "power it off, unplug its power cord and plug it back in, power it on";

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// "firmware block 5 at address 0x00014000", "code block 3 at offset 0x0100", "erase frame"
std::string whatWasSent(const UpdateFailure& f) {
    std::string what = f.frame;
    if (f.number > 0) what += " " + std::to_string(f.number);
    if (f.address && f.frame == "firmware block") what += " at address " + hex(*f.address, 8);
    if (f.address && f.frame != "firmware block") what += " at offset " + hex(*f.address, 4);
    return what;
}

// A USB adapter's driver hangs its port up as it is unplugged and removes the device a
// moment later, so the write that failed can come before the device is gone.
constexpr auto kDeviceRemovalWait = std::chrono::milliseconds(500);
constexpr auto kDeviceRemovalPoll = std::chrono::milliseconds(10);

bool deviceIsGone(const std::string& device) {
    if (device.empty() || isTcpPortName(device)) return false;
    const auto deadline = std::chrono::steady_clock::now() + kDeviceRemovalWait;
    for (;;) {
        std::error_code error;
        if (!std::filesystem::exists(device, error)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kDeviceRemovalPoll);
    }
}

std::string timesText(int attempts) {
    return attempts == 1 ? "once" : std::to_string(attempts) + " times";
}

std::string causeText(const UpdateFailure& f, const std::string& device) {
    switch (f.cause) {
        case FailureCause::PortNotOpened:
            return (f.frame == "open" ? "the port could not be opened: "
                                      : "the port could not be opened again at 115200 for the "
                                        "loader: ") +
                   f.detail;
        case FailureCause::ImageUnusable:
            return "the image file could not be read whole: " + f.detail;
        case FailureCause::LinkError:
        case FailureCause::WriteFailed:
            if (deviceIsGone(device))
                return "the port vanished (" + device + " is gone: unplugged?) while sending the " +
                       whatWasSent(f);
            if (f.cause == FailureCause::WriteFailed)
                return "the port did not take the " + whatWasSent(f) +
                       " (I/O error, or the line held back)";
            return "I/O error on the port while sending the " + whatWasSent(f);
        case FailureCause::NoAnswer:
            return "no answer from the loader within " + std::to_string(f.waitedMs) +
                   " ms to the " + whatWasSent(f) +
                   (f.attempts > 1 ? " (sent " + timesText(f.attempts) + ")" : "") +
                   ": the display lost power or the cable came loose";
        case FailureCause::Refused:
            return whatWasSent(f) + " refused " + timesText(f.attempts) + " (NAK)";
        case FailureCause::WrongAnswer:
            return "unexpected answer " + hexText(f.answer, " ") + " to the " + whatWasSent(f);
        case FailureCause::Stopped:
            return "stopped on request";
    }
    return "unknown";
}

std::string memoryName(ImageKind kind) {
    if (isEdid(kind)) return "the display's EDID";
    if (kind == McuBoard) return "the MCU board's flash";
    return "the sub-micro controller's flash";
}

std::string contentName(ImageKind kind) {
    if (isEdid(kind)) return "the new EDID";
    if (kind == McuBoard) return "the new MCU-board firmware";
    return "the new sub-micro firmware";
}

// The two ways out of the loader for a display whose firmware is whole: the same update
// again, or a power cycle, which starts the firmware named.
std::string outOfTheLoader(const char* firmware) {
    return std::string(
               "run the same update again (the search finds a display in its loader); "
               "or, to start the ") +
           firmware + ", " + kPowerCycle;
}

// Stopped after the display was asked into its loader, before its flash was touched.
FailureReport stoppedInLoader(ImageKind kind) {
    if (!isMainFirmware(kind))
        return {"", "the display's memory is unchanged, but the display waits in its update mode",
                std::string("to leave it, ") + kPowerCycle + "; then run the update again"};
    return {"",
            "the display's flash is unchanged, but the display was left in its loader (its "
            "screen stays dark)",
            outOfTheLoader("firmware it still holds")};
}

// The new firmware written and checked, and the restart frame not through: not written
// whole, the display never heard it; lost with the line while its answer was awaited, it
// may not have.
std::string restartLostState(const UpdateFailure& f) {
    constexpr const char* kWritten =
        "the display's flash holds the new firmware, written and checked by CRC, but ";
    if (f.cause == FailureCause::WriteFailed)
        return std::string(kWritten) +
               "the display did not get the restart frame: it waits in its loader";
    return std::string(kWritten) +
           "the line went down as the restart frame went out: the display may still wait in its "
           "loader";
}

}  // namespace

FailureReport describeFailure(const UpdateFailure& f, ImageKind kind, const std::string& device) {
    FailureReport report;
    report.cause = causeText(f, device);
    const bool main = isMainFirmware(kind);
    if (f.cause == FailureCause::PortNotOpened && f.frame == "open") {
        report.displayState = "nothing was sent: the display is as it was";
        report.advice = "check the port and the cable, then run the same update again";
    } else if (f.cause == FailureCause::ImageUnusable) {
        report.displayState = "nothing of the image was sent: the display's flash is unchanged";
        report.advice = "check the image file, then run the update again";
    } else if (f.flashWritten) {
        report.displayState = restartLostState(f);
        report.advice =
            "reconnect the display's cable, then " + outOfTheLoader("new firmware it holds");
    } else if (!f.flashChanged) {
        report.displayState = main ? "the display's flash is unchanged; it may wait in its loader"
                                   : "the display's memory is unchanged; it may wait in its "
                                     "update mode";
        report.advice = main ? "run the same update again; the search finds a display in its "
                               "loader"
                             : kPowerCycleAdvice;
    } else if (main) {
        report.displayState = "the display's flash is erased and it waits in its loader";
        report.advice = kRunAgainAdvice;
    } else {
        report.displayState = memoryName(kind) + " may be incomplete";
        report.advice = kPowerCycleAdvice;
    }
    return report;
}

FailureReport describeSuccess(ImageKind kind, bool poweredOn) {
    if (!isMainFirmware(kind))
        return {"",
                memoryName(kind) + " holds " + contentName(kind) +
                    "; the display was not restarted and waits in its loader",
                std::string("power-cycle the display to start it: ") + kPowerCycle};
    if (poweredOn) return {"", "the display restarted with the new firmware and is on", ""};
    return {"", "the display restarted with the new firmware but did not confirm it is on",
            "switch it on with its remote or button"};
}

FailureReport describeNoDisplay(int status, bool search) {
    FailureReport report{"", kNothingSent, ""};
    switch (status) {
        case ExitPortAccessDenied:
            report.advice = "get access to the port (see above), then run the same command again";
            break;
        case ExitPortInUse:
            report.advice =
                "close the program that holds the port, then run the same command "
                "again";
            break;
        case ExitPortIsConsole:
            report.advice = "name the port the display is cabled to; --force uses a console port";
            break;
        default:
            report.advice = search ? "check that the display has power and its cable is in, or "
                                     "name its port with --port; then run the same command again"
                                   : "check that the display has power and its cable is in this "
                                     "port (tarvel-flash ports lists them); then run the same "
                                     "command again";
    }
    return report;
}

FailureReport describeIncompatible(const std::string& displayModel) {
    // The status text names both models; no cause beside it.
    return {"", kNothingSent,
            "use the firmware made for " + displayModel +
                ", or add --ignore-model to write this image anyway"};
}

FailureReport describeStop(const UpdateStop& stop, const char* signalName, ImageKind kind,
                           const std::optional<UpdateFailure>& failure) {
    const std::string cause = std::string("stopped by ") + signalName;
    const bool main = isMainFirmware(kind);
    if (stop.flashWritten()) {
        if (main)
            return {cause + " after the update was written",
                    "the display holds the new firmware, but was not switched on again",
                    "switch it on with its remote or button"};
        FailureReport written = describeSuccess(kind, false);
        written.cause = cause + " after the update was written";
        return written;
    }
    if (failure && failure->flashWritten)
        return {cause + " after the new firmware was written, before the restart frame",
                "the display's flash holds the new firmware, written and checked by CRC, but the "
                "display was not restarted: it waits in its loader",
                outOfTheLoader("new firmware it holds")};
    if (stop.flashChanging() || (failure && failure->flashChanged)) {
        if (main)
            return {cause + " while the flash was being written",
                    "the display has no firmware now and waits in its loader",
                    "run the same update again to recover it"};
        return {cause + " while " + memoryName(kind) + " was being written",
                memoryName(kind) + " may be incomplete", kPowerCycleAdvice};
    }
    if (failure && failure->updateModeRequested) {
        FailureReport inLoader = stoppedInLoader(kind);
        inLoader.cause = cause + " before the display's flash was touched";
        return inLoader;
    }
    return {cause + " before the display's flash was touched",
            "nothing was changed: the display's flash is as it was",
            "run the same update again when you are ready"};
}

FailureReport describeNotStarted(const char* signalName) {
    return {std::string("stopped by ") + signalName + " before its turn came", kNothingSent,
            "run the update again for this display"};
}

}  // namespace tarvel::cli
