#include "cli/port_report.h"

#include <algorithm>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#endif

#include "cli/exit_status.h"
#include "link/port/serial_tcp.h"

namespace tarvel::cli {
int portFailureStatus(const std::vector<PortOpenFailure>& failures, bool fixedPort) {
    int status = ExitNoDisplay;
    for (const PortOpenFailure& f : failures) {
        if (f.error == OpenError::Console && fixedPort) return ExitPortIsConsole;
        if (f.error == OpenError::Busy) status = ExitPortInUse;
        if (f.error == OpenError::PermissionDenied && status == ExitNoDisplay)
            status = ExitPortAccessDenied;
    }
    return status;
}

void reportPortFailures(const std::vector<PortOpenFailure>& failures, const PortChoice& choice,
                        bool found, std::FILE* out) {
    for (const PortOpenFailure& f : failures) {
        const std::string label = choice.names.shown(f.portName);
        if (f.error == OpenError::Busy && f.state) {
            std::fprintf(out, "%s is %s; nothing was sent to it\n", label.c_str(),
                         f.cause().c_str());
        } else if (f.error == OpenError::Busy) {
            std::fprintf(out, "%s is in use by another program (%s); nothing was sent to it\n",
                         label.c_str(), f.reason.c_str());
        } else if (f.error == OpenError::Console && choice.portIndex != 0) {
            std::fprintf(out, "%s is left alone: %s (--force uses it anyway)\n", label.c_str(),
                         f.cause().c_str());
        } else if (f.error == OpenError::Console) {
            std::fprintf(out, "%s skipped: %s\n", label.c_str(), f.cause().c_str());
        } else {
            std::fprintf(out, "cannot open %s: %s\n", label.c_str(), f.reason.c_str());
        }
    }
    if (!found) printAccessAdvice(failures, out);
}

#ifndef _WIN32
namespace {
// The group a device file belongs to; empty when it cannot be told.
std::string groupOfDevice(const std::string& device) {
    struct stat info {};
    if (device.empty() || ::stat(device.c_str(), &info) != 0) return {};
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}
}  // namespace
#endif

void printAccessAdvice(const std::vector<PortOpenFailure>& failures, std::FILE* out) {
#ifdef _WIN32
    (void)failures;  // no group grants access to a port there
    (void)out;
#else
    const auto denied = std::find_if(failures.begin(), failures.end(), [](const auto& f) {
        return f.error == OpenError::PermissionDenied;
    });
    if (denied == failures.end()) return;
    // The group that owns the device is the one that grants it (dialout on Debian, uucp
    // elsewhere); a device only root's group may use needs the administrator.
    const std::string group = groupOfDevice(denied->device);
    if (group == "root") {
        std::fprintf(out,
                     "You may not use the serial port %s: only root may. Ask the "
                     "administrator to give it to a group of yours (a udev rule).\n",
                     denied->device.c_str());
        return;
    }
    const std::string name = group.empty() ? "dialout" : group;
    std::fprintf(out,
                 "You may not use the serial port%s%s. Add yourself to the %s group:\n"
                 "    sudo usermod -aG %s $USER\n"
                 "then log out and in again.\n",
                 denied->device.empty() ? "" : " ", denied->device.c_str(), name.c_str(),
                 name.c_str());
#endif
}

namespace {
std::string lowerFirst(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// The system's words without the device name it starts with ("/dev/ttyS1: ...").
std::string withoutDevice(const std::string& reason, const std::string& device) {
    const std::string head = device + ": ";
    if (!device.empty() && reason.rfind(head, 0) == 0) return reason.substr(head.size());
    return reason;
}

std::string probeReason(const PortProbe& probe) {
    switch (probe.outcome) {
        case ProbeOutcome::Absent:
            if (isTcpPortName(probe.device) || isTcpPortName(probe.portName))
                return lowerFirst(withoutDevice(probe.reason, probe.device));
            return "no such device";
        case ProbeOutcome::NotOpened:
            return lowerFirst(withoutDevice(probe.reason, probe.device));
        case ProbeOutcome::NoAnswer:
            return "no answer to the power query";
        case ProbeOutcome::LoaderSilent:
            return "a loader answered, but not to the identify or restart frame";
        case ProbeOutcome::LinkClosed:
            if (isTcpPortName(probe.device) || isTcpPortName(probe.portName))
                return "connection closed by the server";
            return "the line hung up: nothing is at its other end";
        case ProbeOutcome::Echo:
            return "the port echoes what is sent (a loopback, or a device server's echo)";
        case ProbeOutcome::Found:
            return "display found";
    }
    return "";
}

const char* outcomeName(ProbeOutcome outcome) {
    switch (outcome) {
        case ProbeOutcome::Absent:
            return "absent";
        case ProbeOutcome::NotOpened:
            return "not opened";
        case ProbeOutcome::NoAnswer:
            return "no answer";
        case ProbeOutcome::LoaderSilent:
            return "loader silent";
        case ProbeOutcome::LinkClosed:
            return "closed";
        case ProbeOutcome::Echo:
            return "echo";
        case ProbeOutcome::Found:
            return "found";
    }
    return "";
}
}  // namespace

std::vector<std::string> probeLines(const std::vector<PortProbe>& probes,
                                    const PortChoice& choice) {
    std::vector<std::string> lines;
    std::size_t absent = 0;
    const bool search = probes.size() > 1;
    for (const PortProbe& p : probes) {
        if (search && p.outcome == ProbeOutcome::Absent &&
            !isTcpPortName(choice.names.device(p.portName))) {
            ++absent;
            continue;
        }
        lines.push_back(choice.names.shown(p.portName) + ": " + probeReason(p));
    }
    if (absent > 0)
        lines.push_back(std::to_string(absent) + (lines.empty() ? "" : " other") +
                        (absent == 1 ? " port" : " ports") + ": no such device");
    return lines;
}

Json probesJson(const std::vector<PortProbe>& probes, const PortChoice& choice) {
    Json list = Json::array();
    for (const PortProbe& p : probes)
        list.push_back({{"port", choice.names.asNamed(p.portName)},
                        {"device", choice.names.device(p.portName)},
                        {"outcome", outcomeName(p.outcome)},
                        {"reason", probeReason(p)}});
    return list;
}

}  // namespace tarvel::cli
