#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "link/update_session.h"

namespace tarvel::pages {

// The texts the pages compute from the run. Plain functions of the session so that the
// rules can be checked without building a window.

// The power page's note on which video input to leave free, by image kind.
std::string connectorNote(ImageKind kind);

// The cable page's "Other type" note: Ethernet for the virtual COM port, else USB.
std::string otherTypeNote(bool vcomMode);

// A port's name as people read it: the text after the last backslash ("\\.\COM3" ->
// "COM3"), or all of it.
std::string portTextOf(std::string_view portName);

// " Sub-Micro", " MCU Board" or nothing, by image kind.
std::string kindSuffix(ImageKind kind);

// Which page builds the display line: the two pages word the line without a model name
// differently (" -  on " on the ready page, " - on " on the updating page).
enum class DisplayLineStyle { Ready, Updating };

// The line naming the detected display and its port.
std::string displayLine(const UpdateSession& session, DisplayLineStyle style);

// The incompatibility warning, built by joining (no format processing).
std::string warningLine(std::string_view displayModelId, std::string_view imageModelName);

// The ready page's warning control: the warning when the display is refused, else " ".
std::string readyWarning(const UpdateSession& session);

}  // namespace tarvel::pages
