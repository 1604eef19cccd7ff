#pragma once
#include <cstdint>

#include "link/port/clock.h"
#include "link/port/serial_port.h"
#include "link/update_session.h"

namespace tarvel {

// Low seven bits: the link profile; bit 0x80: take the baud rate from baudIndex.
enum LinkMode : std::uint8_t {
    ProbeLink = 1,
    UpdateLink = 3,
    UseConfiguredRate = 0x80,
};

// The display's loader talks at this rate, whatever rate reached its control side: every
// update's data goes at it.
inline constexpr std::uint32_t kLoaderBaudRate = 115200;

// Opens and configures the port named by session.portName for the given mode, with
// the profile's queue sizes, line settings and timeouts (longer ones with vcomMode,
// followed by a 200 ms pause and a purge). port is null on any failure.
OpenResult OpenLink(std::uint8_t mode, const UpdateSession& session, PortOpener& opener,
                    Clock& clock);

// The pause each OpenLink of this session takes: the Ethernet interface's settling time.
Millis linkOpenPause(const UpdateSession& session);

}  // namespace tarvel
