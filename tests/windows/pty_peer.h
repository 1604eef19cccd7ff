#pragma once
#include <filesystem>
#include <string>

namespace tarvel::test {

// The far end of a COM port for the Win32 backend's tests under Wine. For each control
// connection it opens a pseudo-terminal, links the next free dosdevices/comN to its slave
// (so that "\\.\COMn" reaches it through Wine) and plays the device on the master, as the
// connection's commands say. Commands and answers are text lines:
//   (on connect)                    -> "port COMn"
//   send DELAY_MS GAP_MS HEX        -> "sent" once written (GAP_MS between single bytes)
//   recv MAX QUIET_MS               -> "got HEX" (up to MAX bytes, until QUIET_MS of silence)
//   pending                         -> "pending N" (bytes waiting in the host's input queue)
//   line                            -> "line BAUD 8N1" (the host's line settings)
// HEX is two digits a byte, "-" for none. The link is removed when the connection ends.
struct PtyPeerOptions {
    std::filesystem::path dosdevices;  // the Wine prefix's dosdevices folder
    int firstCom = 20;                 // from COM10 up only "\\.\COMn" reaches a port
    std::filesystem::path portFile;    // where the control port number is written
};

// Serves until the process is stopped; returns 1 with a message if it cannot start.
int runPtyPeer(const PtyPeerOptions& options);

}  // namespace tarvel::test
