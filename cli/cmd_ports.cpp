#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/help_text.h"
#include "cli/json_records.h"
#include "cli/port_settings.h"
#include "link/port/port_inventory.h"

namespace tarvel::cli {
namespace {

constexpr const char* kPortsExamples =
    "  tarvel-flash ports                  every COMn that reaches a device, and what it is\n"
    "  tarvel-flash ports --json           the same as JSON\n"
    "  tarvel-flash ports --settings ports.ini   with another port map\n";
constexpr const char* kPortsEnvironment =
    "  XDG_CONFIG_HOME  where the wizard's settings file and its port map are "
    "(~/.config)\n";
constexpr const char* kPortsExitStatuses = "Exit status: 0 listed, 2 usage error.";

struct PortsOptions {
    bool json = false;
    std::optional<std::string> settingsFile;
    std::string systemRoot;
};

// "USB adapter 0403:6001 FTDI FT232R USB UART, serial A10K1ABC"
std::string whatItIs(const PortListing& port) {
    std::string text = deviceKindName(port.description.kind);
    const UsbIdentity& usb = port.description.usb;
    if (!usb.vendorId.empty()) text += " " + usb.vendorId + ":" + usb.productId;
    for (const std::string* part : {&usb.manufacturer, &usb.product}) {
        if (!part->empty()) text += " " + *part;
    }
    if (!usb.serial.empty()) text += ", serial " + usb.serial;
    if (port.fromPortMap) text += " (port map)";
    return text;
}

// Empty for a port that may be used; otherwise why the search leaves it alone.
std::string markOf(const PortState& state) {
    switch (state.condition) {
        case PortCondition::Free:
            return "";
        case PortCondition::Busy:
            return state.holder ? describeHolder(*state.holder) : "in use by another program";
        default:
            return portConditionName(state.condition);
    }
}

Json listingJson(const PortListing& port) {
    Json j{{"port", "COM" + std::to_string(port.comNumber)},
           {"device", port.device},
           {"deviceKind", deviceKindName(port.description.kind)},
           {"fromPortMap", port.fromPortMap},
           {"state", portConditionName(port.state.condition)}};
    const UsbIdentity& usb = port.description.usb;
    if (!usb.vendorId.empty()) {
        j["usb"] = {{"vendorId", usb.vendorId},
                    {"productId", usb.productId},
                    {"manufacturer", usb.manufacturer},
                    {"product", usb.product},
                    {"serial", usb.serial}};
    }
    if (port.state.holder) {
        j["holder"] = {{"pid", port.state.holder->pid}, {"program", port.state.holder->program}};
    }
    if (!port.state.reason.empty()) j["reason"] = port.state.reason;
    return j;
}

void printTable(const std::vector<PortListing>& ports) {
    if (ports.empty()) {
        std::printf("No port found: COM1 to COM127 reach no device present on this machine.\n");
        return;
    }
    for (const PortListing& port : ports) {
        const std::string name = "COM" + std::to_string(port.comNumber);
        const std::string mark = markOf(port.state);
        const std::string shownMark = mark.empty() ? "" : "  [" + mark + "]";
        std::printf("%-6s %-20s %s%s\n", name.c_str(), port.device.c_str(), whatItIs(port).c_str(),
                    shownMark.c_str());
    }
}

int runPorts(const PortsOptions& options) {
    PortSettings settings = readPortSettings(options.settingsFile);
    if (!settings.error.empty()) {
        std::fprintf(stderr, "tarvel-flash ports: %s\n", settings.error.c_str());
        if (options.json) printJsonLine(errorRecord(ExitUsage, settings.error));
        return ExitUsage;
    }
    const HostFiles files =
        options.systemRoot.empty() ? HostFiles{} : HostFiles::under(options.systemRoot);
    const auto ports = listPorts(PortResolver(std::move(settings.overrides)), files);
    if (options.json) {
        Json record = jsonRecord("ports");
        record["exitStatus"] = ExitSuccess;
        record["ports"] = Json::array();
        for (const PortListing& port : ports) record["ports"].push_back(listingJson(port));
        printJsonLine(record);
    } else {
        printTable(ports);
    }
    return ExitSuccess;
}

}  // namespace

void addPortsCommand(CLI::App& app, int& exitStatus) {
    auto options = std::make_shared<PortsOptions>();
    auto* cmd =
        app.add_subcommand("ports",
                           "List every COMn that reaches a device on this machine, what it is and "
                           "whether the search may use it (console, in use, no permission)");
    cmd->add_flag("--json", options->json, "print the list as one JSON line (docs/json.md)");
    cmd->add_option("--settings", options->settingsFile,
                    "read the port map (group Ports) from this file instead of the wizard's "
                    "settings file");
    cmd->add_option("--system-root", options->systemRoot)->group("");  // tests
    cmd->footer(footerText({kPortsExamples, kPortsEnvironment, kPortsExitStatuses}));
    cmd->callback([options, &exitStatus] { exitStatus = runPorts(*options); });
}

}  // namespace tarvel::cli
