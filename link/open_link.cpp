#include "link/open_link.h"

#include <array>
#include <optional>
#include <string>

namespace tarvel {

namespace {

// One link profile: the port settings an activity needs.
struct LinkProfile {
    std::uint8_t number;
    std::uint32_t baudRate;
    std::size_t inputQueue;
    std::size_t outputQueue;
    SerialTimeouts timeouts;
    // The virtual COM port behind a display's Ethernet interface answers late.
    std::uint32_t vcomReadTotalConstant;
};

constexpr std::array<LinkProfile, 2> kLinkProfiles{{
    {ProbeLink, 115200, 128, 256, {100, 10, 500, 10, 50}, 1000},
    // The output queue holds a whole largest firmware block frame (4111 bytes).
    {UpdateLink, kLoaderBaudRate, 128, 4120, {20, 10, 500, 10, 1000}, 10000},
}};

// UseConfiguredRate: baudIndex 0..3; a larger index keeps the profile's rate.
constexpr std::array<std::uint32_t, 4> kConfiguredRates{115200, 38400, 19200, 9600};

constexpr std::uint32_t kVcomReadInterval = 10000;
// The Ethernet interface needs a moment after the open before the line is clean.
constexpr Millis kVcomSettle{200};

constexpr std::uint8_t kProfileMask = 0x7F;

const LinkProfile* profileFor(std::uint8_t mode) {
    for (const LinkProfile& profile : kLinkProfiles) {
        if (profile.number == (mode & kProfileMask)) return &profile;
    }
    return nullptr;
}

std::uint32_t baudRateFor(const LinkProfile& profile, std::uint8_t mode, std::uint8_t baudIndex) {
    if ((mode & UseConfiguredRate) && baudIndex < kConfiguredRates.size()) {
        return kConfiguredRates[baudIndex];
    }
    return profile.baudRate;
}

SerialTimeouts timeoutsFor(const LinkProfile& profile, bool vcom) {
    SerialTimeouts timeouts = profile.timeouts;
    if (vcom) {
        timeouts.readInterval = kVcomReadInterval;
        timeouts.readTotalConstant = profile.vcomReadTotalConstant;
    }
    return timeouts;
}

// Applies queues, line and timeouts; the first setting the port refused, if any.
std::optional<std::string> configure(SerialPort& port, const LinkProfile& profile,
                                     std::uint32_t baudRate, const SerialTimeouts& timeouts) {
    std::optional<std::string> refused;
    auto note = [&refused](bool ok, const std::string& what) {
        if (!ok && !refused) refused = what;
    };
    note(port.setQueueSizes(profile.inputQueue, profile.outputQueue), "the queue sizes");
    note(port.setLine(baudRate), "the line settings (" + std::to_string(baudRate) + " baud, 8N1)");
    SerialTimeouts current;
    note(port.getTimeouts(current) && port.setTimeouts(timeouts), "the timeouts");
    return refused;
}

}  // namespace

OpenResult OpenLink(std::uint8_t mode, const UpdateSession& session, PortOpener& opener,
                    Clock& clock) {
    const LinkProfile* profile = profileFor(mode);
    if (profile == nullptr) {
        return OpenResult{
            nullptr, OpenError::Other,
            "link profile " + std::to_string(mode & kProfileMask) + " does not exist"};
    }
    const bool vcom = linkOpenPause(session) > Millis{0};
    const std::uint32_t baudRate = baudRateFor(*profile, mode, session.settings.baudIndex);

    OpenResult opened = opener.open(session.portName, clock);
    if (!opened.port) return opened;

    const auto refused = configure(*opened.port, *profile, baudRate, timeoutsFor(*profile, vcom));
    if (vcom) {
        // Whatever the settings did: the interface gets its pause and a clean start.
        clock.sleep(linkOpenPause(session));
        opened.port->purge();
    }
    if (refused) {
        return OpenResult{nullptr, OpenError::Refused,
                          session.portName + ": the port refused " + *refused};
    }
    return opened;
}

Millis linkOpenPause(const UpdateSession& session) {
    return session.vcomMode ? kVcomSettle : Millis{0};
}

}  // namespace tarvel
