#include "cli/update_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/hex_text.h"
#include "cli/exit_status.h"
#include "cli/identity_report.h"
#include "cli/link_options.h"
#include "cli/port_report.h"

namespace tarvel::cli {
namespace {
// ISO 8601 in UTC, to the second: the same instant wherever the log is read.
std::string utcText(LogClock::time_point at) {
    const std::time_t seconds = LogClock::to_time_t(at);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

const char* causeName(FailureCause cause) {
    switch (cause) {
        case FailureCause::PortNotOpened:
            return "port not opened";
        case FailureCause::ImageUnusable:
            return "image unusable";
        case FailureCause::LinkError:
            return "link error";
        case FailureCause::WriteFailed:
            return "write error";
        case FailureCause::NoAnswer:
            return "no answer";
        case FailureCause::Refused:
            return "refused";
        case FailureCause::WrongAnswer:
            return "wrong answer";
        case FailureCause::Stopped:
            return "stopped";
    }
    return "";
}

// What the engine saw when the update ended without success, as numbers where it can.
Json failureJson(const UpdateFailure& f) {
    return Json{{"kind", causeName(f.cause)},
                {"frame", f.frame},
                {"number", f.number},
                {"address", f.address ? Json(*f.address) : Json()},
                {"attempts", f.attempts},
                {"waitedMs", f.waitedMs},
                {"answer", hexText(f.answer)},
                {"flashChanged", f.flashChanged},
                {"flashWritten", f.flashWritten},
                {"updateModeRequested", f.updateModeRequested}};
}

Json imageRecord(const UpdateSession& session) {
    Json image = imageJson(session.image, true);
    const auto& content = session.image.content;
    image["sha256"] = content ? hexText(content->fileSha256, {}, HexLetters::Lower) : std::string();
    image["bytes"] = content ? content->fileSize : 0;
    return image;
}

long long millisecondsOf(LogClock::duration took) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
}

// The record without its type: what the display record and the log line share.
void fillRecord(Json& j, const DisplayRun& run, const UpdateSession& session, const RunEnd& end,
                const PortChoice& choice) {
    j["exitStatus"] = end.status;
    j["success"] = end.status == ExitSuccess;
    j["outcome"] = outcomeOf(end);
    j["port"] = run.port;
    j["device"] = run.device;
    j["message"] = end.message;
    j["result"] = end.result ? Json(*end.result) : Json();
    j["resultName"] = end.result ? Json(lookupResult(*end.result).name) : Json();
    j["cause"] = end.report.cause;
    j["displayState"] = end.report.displayState;
    j["advice"] = end.report.advice;
    j["warnings"] = end.warnings;
    if (!end.summary.empty()) {
        j["summary"] = end.summary;
        j["poweredOn"] = end.poweredOn ? Json(*end.poweredOn) : Json();  // null: no answer
    }
    j["display"] = session.identityState != IdentityPlaceholder ? identityJson(session) : Json();
    j["image"] = imageRecord(session);
    j["blocks"] = end.blocks;
    j["bytes"] = end.bytes;
    if (end.edid) j["edid"] = *end.edid;
    if (end.failure) j["failure"] = failureJson(*end.failure);
    if (!end.probes.empty()) j["ports"] = probesJson(end.probes, choice);
    j["durationMs"] = millisecondsOf(run.ended - run.started);
}
}  // namespace

Json displayRecord(const DisplayRun& run, const UpdateSession& session, const RunEnd& end,
                   const PortChoice& choice) {
    Json j = jsonRecord("display");
    fillRecord(j, run, session, end, choice);
    return j;
}

Json logRecord(const DisplayRun& run, const UpdateSession& session, const RunEnd& end,
               const PortChoice& choice) {
    Json j = jsonRecord("log");
    j["time"] = utcText(run.started);
    fillRecord(j, run, session, end, choice);
    return j;
}

void appendToLog(const std::string& file, const Json& record) {
    std::FILE* out = std::fopen(file.c_str(), "a");
    int error = errno;
    const std::string line = jsonLine(record) + '\n';
    bool written = out && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    if (out && !written) error = errno;
    if (out && std::fclose(out) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        std::fprintf(stderr, "tarvel-flash update: cannot write the log: %s: %s\n", file.c_str(),
                     std::strerror(error));
}

}  // namespace tarvel::cli
