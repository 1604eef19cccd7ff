#include "pages/page_texts.h"

#include "image/image_kind.h"
#include "link/discovery.h"

namespace tarvel::pages {

std::string connectorNote(ImageKind kind) {
    switch (kind) {
        case SubMicroTqr:
        case SubMicroTqm:
        case VgaEdid:
            return "Note: Do NOT connect any devices to VGA connector.";
        case DviEdid:
            return "Note: Do NOT connect any devices to DVI connector.";
        default:
            return " ";
    }
}

std::string otherTypeNote(bool vcomMode) {
    if (vcomMode)
        return "Other type:\nUse Ethernet cable to connect PC, if your Display is equipped "
               "with Ethernet VCOM port.";
    return "Other type:\nUse USB to RS232 cable to connect PC, if your PC is not equipped with "
           "RS232 port.";
}

std::string portTextOf(std::string_view portName) {
    const auto slash = portName.rfind('\\');
    return std::string(slash == std::string_view::npos ? portName : portName.substr(slash + 1));
}

std::string kindSuffix(ImageKind kind) {
    if (kind == SubMicroTqr || kind == SubMicroTqm) return " Sub-Micro";
    if (kind == McuBoard) return " MCU Board";
    return "";
}

std::string displayLine(const UpdateSession& session, DisplayLineStyle style) {
    const std::string suffix = kindSuffix(session.image.kind);
    const std::string onPort = " on " + portTextOf(session.portName) + " port";
    switch (session.identityState) {
        case IdentityPlaceholder:
            return session.displayModelId + suffix + " - Serial number " + session.displaySerial +
                   onPort;
        case IdentityModelName:
            return session.displayModelId + suffix + onPort;
        default:
            return suffix + (style == DisplayLineStyle::Ready ? " - " : " -") + onPort;
    }
}

std::string warningLine(std::string_view displayModelId, std::string_view imageModelName) {
    std::string line = "Warning: A Display (";
    line += displayModelId;
    line +=
        ") was found, but it's not compatible with this firmware update. This update is "
        "for Display (";
    line += imageModelName;
    line += ") only.";
    return line;
}

std::string readyWarning(const UpdateSession& session) {
    if (IsDisplayCompatible(session.image.kind, session.image.modelName, session.identityState,
                            session.displayModelId))
        return " ";
    return warningLine(session.displayModelId, session.image.modelName);
}

}  // namespace tarvel::pages
