#include "cli/update_log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "cli/exit_status.h"
#include "cli/sha256.h"
#include "image/image_kind.h"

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
}  // namespace

nlohmann::ordered_json logRecord(const LogRun& run, const UpdateSession& session,
                                 const RunEnd& end) {
    nlohmann::ordered_json j;
    j["time"] = utcText(run.started);
    j["port"] = run.port;
    j["device"] = run.device;
    j["model"] = session.identityState == 1 ? nlohmann::ordered_json(session.displayModelId)
                                            : nlohmann::ordered_json(nullptr);
    j["image"] = std::filesystem::path(run.imageFile).filename().string();
    const auto& content = session.image.content;
    j["sha256"] = content ? sha256Hex(*content) : std::string();
    j["kind"] = kindName(session.image.kind);
    j["version"] = session.image.version;
    j["result"] = end.status == ExitSuccess ? "success" : "failed";
    j["exitStatus"] = end.status;
    j["message"] = end.message;
    j["durationSeconds"] =
        std::chrono::round<std::chrono::milliseconds>(run.ended - run.started).count() / 1000.0;
    return j;
}

void appendToLog(const std::string& file, const nlohmann::ordered_json& record) {
    std::FILE* out = std::fopen(file.c_str(), "a");
    const std::string line = record.dump() + '\n';
    bool written = out && std::fwrite(line.data(), 1, line.size(), out) == line.size();
    if (out) written = std::fclose(out) == 0 && written;
    if (!written) std::fprintf(stderr, "cannot write the log to %s\n", file.c_str());
}

}  // namespace tarvel::cli
