#pragma once
#include <cstdint>
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

#include "image/byte_reader.h"
#include "link/frames.h"

namespace tarvel::cli {

// What `plan` found for one image: the report it prints and the data-phase bytes that
// would go on the wire, or the reason the update's own reader refuses the file.
struct Plan {
    nlohmann::json report = nlohmann::json::object();
    Bytes frames;
    std::string error;  // empty when the file is good to send

    bool ok() const { return error.empty(); }
};

// Manufacture date and serial stamped into an EDID before it is sent.
struct EdidStamp {
    std::uint8_t yearIndex = 0;  // manufacture year - 2010
    std::uint8_t week = 1;
    std::string serial;
};

// Main firmware: one FirmwareBlockFrame per block, in the order the worker sends them.
Plan planMainFirmware(ByteReader& file);
// Sub-micro and MCU-board images: the 128-byte block downloads and the write-flash frame.
Plan planSubMicro(ByteReader& file, std::uint8_t kind);
// EDID dumps: the stamped bytes and their one or two block downloads.
Plan planEdid(ByteReader& file, std::uint8_t kind, const EdidStamp& stamp);

// Why the update's reader stopped on a HEX file, for people (line numbers count from 1).
std::string describeFirmwareReadFailure(ByteReader& file);
std::string describeSubMicroReadFailure(ByteReader& file);

// The year index and week page 1 proposes for a local calendar date.
EdidStamp defaultEdidDate(const std::tm& localDate);

// The report as lines for people.
std::string planText(const nlohmann::json& report);

}  // namespace tarvel::cli
