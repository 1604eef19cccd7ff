// Discovery and the update worker against a display line whose every answer comes from
// the fuzzer (see LineScript), with pauses that cost nothing. The first two bytes choose
// the run: discovery or update, the image kind and file, vcom mode, baud index, long sync
// answer, fixed port or search. Checks the ends every run must reach, whatever the display says.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/scripted_port.h"
#include "link/discovery.h"
#include "link/frames.h"
#include "link/update_worker.h"
#include "tests/support/hex_fixtures.h"

namespace {
using namespace tarvel;

struct CheckingObserver final : EngineObserver {
    void onStatus(const std::string& text) override {
        static const std::set<std::string> known{"Initial...",       "Download ISP code...",
                                                 "Erase flash...",   "Download firmware code...",
                                                 "Resset system...", "Download ISP ...",
                                                 "Write flash ...",  "Download EDID ..."};
        FUZZ_CHECK(known.count(text) == 1, "only the worker's own status texts");
    }
    void onProgress(int position, int maximum) override {
        FUZZ_CHECK(position >= 0 && position <= maximum, "progress stays within its range");
    }
};

// Good image files, one or two per kind: only the answers vary. The larger sub-micro
// image gives the flash-write poll a limit above zero.
std::string imageFileFor(ImageKind kind, bool larger) {
    static const bool written = [] {
        std::vector<std::uint8_t> firmware(4096 + 100);
        for (std::size_t i = 0; i < firmware.size(); ++i)
            firmware[i] = static_cast<std::uint8_t>(i * 7);
        fuzz::writeScratchFile("main.hex", test::hexImage(0x00011000, firmware) + test::hexEnd());
        fuzz::writeScratchFile(
            "submicro.hex",
            test::hexImage(0, std::vector<std::uint8_t>(300, 0x5A)) + test::hexEnd());
        fuzz::writeScratchFile(
            "submicro-large.hex",
            test::hexImage(0, std::vector<std::uint8_t>(5000, 0xA5)) + test::hexEnd());
        fuzz::writeScratchFile("vga.ddc", test::edidText(test::makeEdid(false, "VGA", "S1", true)));
        fuzz::writeScratchFile("dvi.ddc", test::edidText(test::makeEdid(true, "DVI", "S2", false)));
        return true;
    }();
    (void)written;
    if (kind == VgaEdid) return "vga.ddc";
    if (kind == DviEdid) return "dvi.ddc";
    if (isSubMicroFamily(kind)) return larger ? "submicro-large.hex" : "submicro.hex";
    return "main.hex";
}

bool isBlockFrame(const std::vector<std::uint8_t>& w) {
    return w.size() > 3 && w[0] == 0x03 && w[1] == 0x10 && w[2] == 0xED;
}

bool wrote(const fuzz::LineLog& log, const Bytes& frame) {
    return std::find(log.writes.begin(), log.writes.end(), frame) != log.writes.end();
}

void checkWrites(const fuzz::LineLog& log) {
    for (const auto& w : log.writes) {
        FUZZ_CHECK(w.size() <= kBlockFrameCapacity, "no frame is longer than a block frame");
        if (!isBlockFrame(w)) continue;
        FUZZ_CHECK(w.size() > kBlockFrameOverhead, "a block frame carries data");
        std::size_t n = std::size_t{w[9]} << 8 | w[10];
        FUZZ_CHECK(n <= kMaxBlockData && w.size() == kBlockFrameOverhead + n,
                   "a block frame is 15 + N bytes, N at most 4096");
    }
}

// Frames answered with ACK when all is well: ISP records, firmware blocks, block
// downloads and the write-flash frame.
bool isJudgedFrame(const std::vector<std::uint8_t>& w) {
    bool ispRecord = w.size() > 2 && w[0] == w.size() && (w[1] == 0x13 || w[1] == 0x53);
    bool blockCommand = w.size() >= 8 && w[0] == w.size() && w[1] == 0xFC;  // not 04 FC 03 FD
    return ispRecord || blockCommand || isBlockFrame(w);
}

// A successful run took each judged frame's last copy as acknowledged by an answer to that
// very copy, never by bytes a display sent for an earlier frame.
void checkOwnAnswers(const fuzz::LineLog& log) {
    std::set<std::vector<std::uint8_t>> seen;
    for (std::size_t i = log.writes.size(); i-- > 0;) {
        const auto& w = log.writes[i];
        if (!isJudgedFrame(w) || !seen.insert(w).second) continue;
        auto read = std::find_if(log.reads.begin(), log.reads.end(),
                                 [&](const fuzz::ReadEntry& r) { return r.writesBefore == i + 1; });
        FUZZ_CHECK(read != log.reads.end() && read->fresh &&
                       std::equal(read->bytes.begin(), read->bytes.end(), kAck.begin(), kAck.end()),
                   "every judged frame of a successful run got its own ACK");
    }
}

void checkUpdate(UpdateResult result, ImageKind kind, const fuzz::LineLog& log) {
    FUZZ_CHECK(result == ResultSuccess || result == ResultUpdateFailed,
               "a good file ends in success or an update failure");
    FUZZ_CHECK(log.openPorts == 0, "the port is closed when the update ends");
    checkWrites(log);
    if (!isMainFirmware(kind) && !isEdid(kind) && !isSubMicroFamily(kind))
        FUZZ_CHECK(!wrote(log, loader::erase()), "an unknown kind never erases");
    if (result != ResultSuccess) return;
    checkOwnAnswers(log);
    if (isEdid(kind)) {
        std::uint8_t sub = kind == VgaEdid ? kVgaEdidBlock : kDviEdidBlock;
        FUZZ_CHECK(std::any_of(log.writes.begin(), log.writes.end(),
                               [&](const auto& w) { return w.size() == 134 && w[2] == sub; }),
                   "a successful EDID update sent the EDID");
    } else if (isSubMicroFamily(kind)) {
        std::uint8_t sub = kind == McuBoard ? kWriteFlashMcu : kWriteFlashSubMicro;
        FUZZ_CHECK(std::any_of(log.writes.begin(), log.writes.end(),
                               [&](const auto& w) { return w.size() == 8 && w[2] == sub; }),
                   "a successful sub-micro update asked for the flash write");
    } else {
        FUZZ_CHECK(isMainFirmware(kind), "an unknown kind never succeeds");
        FUZZ_CHECK(wrote(log, loader::erase()), "a successful update erased the flash");
        FUZZ_CHECK(log.writes.back() == loader::restart(), "a successful update ends restarting");
    }
}

void checkDiscovery(int result, const UpdateSession& session, const fuzz::LineLog& log) {
    FUZZ_CHECK(result == DiscoveryFound || result == DiscoveryNotFound, "discovery ends");
    FUZZ_CHECK(log.openPorts == 0, "every probed port is closed");
    FUZZ_CHECK(session.settings.baudIndex == 2, "the box sets the baud index to 2");
    FUZZ_CHECK(session.scanNumber == 0 && !session.probeBusy, "the box leaves no scan behind");
    if (result == DiscoveryNotFound) {
        FUZZ_CHECK(session.identityState == IdentityPlaceholder,
                   "not found leaves the placeholder identity");
        return;
    }
    FUZZ_CHECK(
        session.identityState == IdentityNoModelName || session.identityState == IdentityModelName,
        "a found display has an identity, with or without a model name");
    FUZZ_CHECK(session.longSyncAnswer <= 1 && session.powerCommandStyle <= PowStyle,
               "flags stay flags");
    if (session.identityState != IdentityModelName) return;
    const std::string& name = session.displayModelId;
    FUZZ_CHECK(name.size() <= 13, "a model name has at most 13 characters");
    FUZZ_CHECK(std::all_of(name.begin(), name.end(),
                           [](char c) {
                               auto u = static_cast<unsigned char>(c);
                               return u >= 0x20 && u <= 0x7F;
                           }),
               "a model name holds only printable characters");
    FUZZ_CHECK(name.empty() || name.back() != ' ', "a model name has no trailing blanks");
}

void checkJudges(std::span<const std::uint8_t> answer) {
    FUZZ_CHECK(!(isAck(answer) && isNak(answer)), "an answer is not ACK and NAK at once");
    FUZZ_CHECK(!isAck(answer) || beginsWithAck(answer), "an ACK begins with ACK");
    FUZZ_CHECK(!isModelNameAnswer(answer) || answer.size() == 20, "a model answer is 20 bytes");
    FUZZ_CHECK(!isEraseInfoAnswer(answer) || answer.size() == 5, "an erase answer is 5 bytes");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    const std::uint8_t run = in.byte();
    const std::uint8_t line = in.byte();
    checkJudges(std::span(data, size).first(std::min<std::size_t>(size, 24)));

    UpdateSession session;
    const bool discovery = run & 1;
    const std::uint8_t kindChoice = (run >> 1) % 8;
    session.image.kind = static_cast<ImageKind>(kindChoice == 7 ? 9 : kindChoice);  // 9: no kind
    session.image.modelName = "QRT4402";
    session.vcomMode = (line & 1) != 0;
    session.settings.baudIndex = (line >> 1) & 3;
    session.longSyncAnswer = (line >> 3) & 1;
    session.settings.portIndex = (line >> 4) & 1 ? 5 : 0;
    session.settings.imageFolder = fuzz::scratchFolder();
    session.image.fileName = imageFileFor(session.image.kind, (run >> 4) & 1);

    fuzz::LineScript script(in);
    fuzz::LineLog log;
    fuzz::InstantClock clock;
    fuzz::ScriptedOpener opener(script, log, clock);
    CheckingObserver observer;
    int result = 0;
    if (discovery) {
        Discovery box(session, opener, clock, observer);
        result = box.run();
        checkDiscovery(result, session, log);
    } else {
        result = runUpdate(session, opener, clock, observer);
        checkUpdate(result, session.image.kind, log);
    }
    // For triage: TARVEL_FUZZ_VERBOSE=1 fuzz_engine_answers INPUT tells how a run ended.
    if (std::getenv("TARVEL_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s kind %u: result %d after %zu frames, identity %u\n",
                     discovery ? "discovery" : "update", unsigned{session.image.kind}, result,
                     log.writes.size(), unsigned{session.identityState});
    return 0;
}
