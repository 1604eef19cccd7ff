#include "link/power_on.h"

#include <array>

#include "link/frames.h"
#include "link/open_link.h"

namespace tarvel {

bool sendPowerOn(const UpdateSession& session, PortOpener& opener, Clock& clock) {
    OpenResult link = OpenLink(ProbeLink, session, opener, clock);
    if (!link.port) return false;
    // Both commands go out whatever style discovery recorded: some displays switch on
    // with the one, some with the other. No answer is read.
    link.port->write(makeControlSet("POW", 1));
    clock.sleep(kPowerOnFramePause);
    link.port->write(makeControlQuery("PON"));
    return true;
}

std::optional<bool> queryPoweredOn(const UpdateSession& session, PortOpener& opener, Clock& clock) {
    constexpr std::size_t kPowerAnswerSize = 8;
    constexpr int kReads = 2;  // a late answer to the power-on frames may come first
    OpenResult link = OpenLink(ProbeLink | UseConfiguredRate, session, opener, clock);
    if (!link.port) return std::nullopt;
    std::array<std::uint8_t, kPowerAnswerSize * kReads> answer{};
    auto ask = [&](const Bytes& query) -> std::span<const std::uint8_t> {
        link.port->purge();
        link.port->write(query);
        std::size_t got = 0;
        for (int i = 0; i < kReads; ++i) {
            ReadResult r = link.port->read(std::span(answer).subspan(got, kPowerAnswerSize));
            if (!r.ok || r.count == 0) break;
            got += r.count;
        }
        return std::span<const std::uint8_t>(answer).first(got);
    };
    if (auto rpo = findRpoAnswer(ask(makeControlQuery("RPO")))) return rpo->poweredOn;
    const auto pow = ask(makeControlQuery("POW"));
    if (pow.size() >= kPowerAnswerSize && pow[3] == 'P' && pow[4] == 'O' && pow[5] == 'W')
        return powAnswerPoweredOn(pow);
    return std::nullopt;
}

Millis powerOnPauses(const UpdateSession& session) {
    return kResultShownFor + kPowerOnDelay + kPowerOnFramePause + 2 * linkOpenPause(session);
}

}  // namespace tarvel
