#include "cli/json_records.h"

#include <cstdio>

#include "cli/exit_status.h"
#include "image/image_kind.h"

namespace tarvel::cli {

Json jsonRecord(const char* type) {
    return Json{{"schema", kJsonSchema}, {"type", type}};
}

std::string jsonLine(const Json& record) {
    return record.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void printJsonLine(const Json& record) {
    const std::string line = jsonLine(record) + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

Json imageJson(const FirmwareImage& image, bool identified) {
    Json j;
    j["file"] = image.fileName;
    j["kind"] = identified ? Json(kindName(image.kind)) : Json();
    j["kindNumber"] = identified ? Json(image.kind) : Json();
    j["model"] = identified ? image.modelName : "";
    j["version"] = identified ? image.version : "";
    j["releaseDate"] = identified ? image.releaseDate : "";
    return j;
}

Json errorRecord(int exitStatus, const std::string& message) {
    Json j = jsonRecord("error");
    j["exitStatus"] = exitStatus;
    j["message"] = message;
    return j;
}

int commandError(const char* command, int status, const std::string& message, bool json,
                 const Json& image) {
    std::fprintf(stderr, "tarvel-flash %s: %s\n", command, message.c_str());
    if (json) {
        Json record = errorRecord(status, message);
        if (!image.is_null()) record["image"] = image;
        printJsonLine(record);
    }
    return status;
}

const char* outcomeName(int exitStatus) {
    switch (exitStatus) {
        case ExitSuccess:
            return "success";
        case ExitIncompatible:
            return "refused";
        case ExitNoDisplay:
        case ExitPortAccessDenied:
        case ExitPortInUse:
        case ExitPortIsConsole:
            return "no display";
        default:
            return exitStatus > ExitStoppedBySignal ? "stopped" : "failed";
    }
}

}  // namespace tarvel::cli
