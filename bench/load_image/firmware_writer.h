#pragma once
#include <cstddef>
#include <string>

namespace tarvel::bench {

// Writes a main firmware HEX file of payloadBytes at upper address 0x0060 on: 16-byte
// data records, an extended linear address record every 64 KiB, an embedded EDID and
// the version signature near the start, a start segment record and the end record.
// Returns the file's size in bytes.
std::size_t writeMainFirmware(const std::string& path, std::size_t payloadBytes);

}  // namespace tarvel::bench
