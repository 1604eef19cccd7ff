#pragma once
#include <cstdint>
#include <span>

namespace tarvel {

// The two ISP loader images the update downloads into the display's controller before
// it writes the main firmware. Each is a concatenation of complete loader frames
// (first byte the record length, last byte the zero-sum checksum), embedded at build
// time from resources/isp/ after the build has checked every record.
//   IspImageA: 5442 bytes, 26 records, command 0x13, 16-bit load address; for MainFirmwareB.
//   IspImageB: 3001 bytes, 12 records, command 0x53, 32-bit load address; for MainFirmwareA.
std::span<const std::uint8_t> IspImageA();
std::span<const std::uint8_t> IspImageB();

}  // namespace tarvel
