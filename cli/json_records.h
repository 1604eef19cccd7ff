#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "image/load_image.h"

namespace tarvel::cli {

// Every object tarvel-flash prints with --json or appends to a --log file follows one
// schema (docs/json.md, docs/tarvel-flash.schema.json): each starts with the schema's
// version and the record's type, and is printed on one line of its own (JSON Lines).
// Changing a key or its type is a new schema version.
using Json = nlohmann::ordered_json;
inline constexpr int kJsonSchema = 1;

// A record's first keys: "schema" and "type" ("image", "plan", "ports", "discover",
// "display", "summary", "log", "error").
Json jsonRecord(const char* type);

// The record as one line on standard output, flushed at once; bytes of file and model
// names that are not UTF-8 are replaced rather than refused.
void printJsonLine(const Json& record);
std::string jsonLine(const Json& record);

// What an image is: file name, kind (its name, and its number), model, version, release
// date. An image that was not identified has no kind (null), never main firmware's 0.
Json imageJson(const FirmwareImage& image, bool identified);

// What ended a command before its work began (a usage error, an unusable image).
Json errorRecord(int exitStatus, const std::string& message);

// Ends a command before its work began: "tarvel-flash COMMAND: message" on standard error
// and, with --json, the error record (with the image, when one is given). Returns status.
int commandError(const char* command, int status, const std::string& message, bool json,
                 const Json& image = nullptr);

// How a display's run ended, in one word: "success", "refused" (the model check refused
// it; nothing was written), "no display", "stopped" (by a signal), "failed".
const char* outcomeName(int exitStatus);
// The outcome of a display of several that a signal stopped before its turn came.
inline constexpr const char* kNotStarted = "not started";

}  // namespace tarvel::cli
